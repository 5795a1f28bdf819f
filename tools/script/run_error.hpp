#pragma once
// What a command throws when it cannot do its work on the host's side (a file that cannot be
// read or written, a request the expanded-memory manager refuses). The runner ends the script
// there and reports "FILE:LINE: reason", as for a machine fault.

#include <stdexcept>
#include <string>

#include "tools/printable_text.hpp"

namespace lumo3d::tools::script {

class RunError : public std::runtime_error {
public:
    // The reason quotes script words as they are; control bytes in them are shown escaped.
    explicit RunError(const std::string& reason) : std::runtime_error(printable(reason)) {}
};

}  // namespace lumo3d::tools::script
