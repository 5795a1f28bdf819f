#pragma once
// The resident program's start: without an argument it installs the service on interrupt 7Ah
// and stays resident; with any argument it removes the resident copy. It prints the banner and
// its messages in colour and ends the program through DOS with its exit code (0 only after
// installation). The caller has laid out the data segment with the identifier and own_psp.

#include "platform/platform.hpp"

namespace lumo3d {

void run_installer(Platform& p);

}  // namespace lumo3d
