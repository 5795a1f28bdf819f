#pragma once
// Text from a script or a command line, made safe to show in a message: control bytes (C0,
// DEL, and the C1 controls U+0080 to U+009F) and bytes that are not UTF-8 become \xHH, so no
// escape sequence reaches the terminal and a NUL cannot cut the message short. Everything else,
// a backslash included, stays as it is, so text that is already printable comes back unchanged.

#include <string>
#include <string_view>

namespace lumo3d::tools {

std::string printable(std::string_view text);
// At most `limit` bytes of `text`, made printable, with "..." where it was cut: for quoting a word
// of a file in a message, however long the file's line.
std::string printable_excerpt(std::string_view text, std::size_t limit = 40);

}  // namespace lumo3d::tools
