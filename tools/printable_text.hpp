#pragma once
// Text from a script or a command line, made safe to show in a message: control bytes (C0,
// DEL, and the C1 controls U+0080 to U+009F) and bytes that are not UTF-8 become \xHH, so no
// escape sequence reaches the terminal and a NUL cannot cut the message short. Everything else,
// a backslash included, stays as it is, so text that is already printable comes back unchanged.

#include <string>
#include <string_view>

namespace lumo3d::tools {

std::string printable(std::string_view text);

}  // namespace lumo3d::tools
