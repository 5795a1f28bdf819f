#include "tools/script/reference.hpp"

#include <algorithm>

#include "tools/script/command_table.hpp"
#include "tools/script/register_names.hpp"
#include "tools/script/value_type.hpp"

namespace lumo3d::tools::script {

namespace {

constexpr std::size_t line_width = 100;

// `words` broken into lines of at most `width` characters (a longer word stands alone),
// every line after the first indented by `indent` blanks.
std::string wrapped(std::string_view words, std::size_t indent, std::size_t width) {
    std::string text;
    std::size_t column = 0;
    std::size_t i = 0;
    while (i < words.size()) {
        const std::size_t start = words.find_first_not_of(' ', i);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(words.find(' ', start), words.size());
        const std::string_view word = words.substr(start, end - start);
        if (column != 0 && column + 1 + word.size() > width) {
            text += "\n" + std::string(indent, ' ');
            column = 0;
        } else if (column != 0) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        i = end;
    }
    return text;
}

}  // namespace

std::string language_reference() {
    std::string types;
    for (const ValueTypeInfo& t : value_types()) {
        types += types.empty() ? "" : " ";
        types += t.name;
    }
    std::string registers;
    for (const RegisterName& r : script_registers()) {
        registers += registers.empty() ? "" : " ";
        registers += r.name;
    }

    std::string text =
        "The script language:\n"
        "  One command a line; # starts a comment that runs to the end of the line; blank lines are ignored.\n"
        "  Numbers are decimal with an optional sign (-5), or hex as 0x1F or 1Fh (the h form starts with a\n"
        "  digit: 0FFFFh). ADDR is SEG:OFF, both hex without prefix or suffix (2000:0100); offsets wrap within\n"
        "  the segment.\n"
        "  TYPE is one of " +
        types +
        ". A decimal value must lie in its type's range (u8 0..255,\n"
        "  i8 -128..127, ...); a hex value is the bit pattern and must fit the type's width (i8 0FFh is -1).\n"
        "  A far value is SEG:OFF, or -1 for FFFF:FFFF. BYTE, FN and register values are bit patterns of 8 or\n"
        "  16 bits: signed or unsigned decimal (-1 and 255 are both FFh), or hex. A count N is at most 65536.\n"
        "  Registers: " +
        registers +
        ".\n"
        "\n"
        "Commands:\n";
    std::size_t width = 0;
    for (const CommandRow& row : command_table()) {
        width = std::max(width, row.name.size() + 1 + row.synopsis.size());
    }
    for (const CommandRow& row : command_table()) {
        std::string usage = std::string(row.name) + " " + std::string(row.synopsis);
        usage.resize(width, ' ');
        const std::size_t indent = 2 + width + 2;
        text += "  " + usage + "  " + wrapped(row.help, indent, line_width - indent) + "\n";
    }
    text +=
        "\n"
        "Standard output shows the console text of the machine, trace lines and the commands' own lines in the\n"
        "order they happen. Exit status: 0 when every expect held; 1 when one failed, or when a fault, a\n"
        "program exit (a divide error in a service call, int 21h function 4Ch) or a command that could not\n"
        "do its work ended the script, with the line named on standard error; 2 when the script does not\n"
        "parse (nothing runs then). The file commands (load, save, ems write, png) all end the script when\n"
        "they cannot do their work: a file that cannot be read or written, one too big (load reads at most\n"
        "65536 bytes, ems write the handle's pages), no frame buffer to picture, a request the\n"
        "expanded-memory manager refuses. Files are named relative to the current directory. Control bytes\n"
        "of the script shown in a message appear escaped (\\x1b).\n";
    return text;
}

}  // namespace lumo3d::tools::script
