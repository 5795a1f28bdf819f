#pragma once
// The resident program's start: without an argument it installs the service on interrupt 7Ah
// and stays resident; with any argument it removes the resident copy. It prints the banner and
// its messages in colour and ends the program through DOS with its exit code (0 only after
// installation). The caller has laid out the data segment with the identifier and own_psp.

#include "platform/platform.hpp"

namespace lumo3d {

void run_installer(Platform& p);

// Whether run_installer would install the service: no argument, and no copy resident. The
// 16-bit build's start asks it when its memory block is too small to stay resident in.
bool installer_would_install(Platform& p);

}  // namespace lumo3d
