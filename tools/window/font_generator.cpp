// Writes the window's font as C++: the glyphs of GNU Unifont (its Japanese variant, a .hex file
// of 8 x 16 and 16 x 16 bitmaps) for every character the PC-98's code page 932 text has, and the
// replacement character. Run by the build; its output is compiled into the window.
//
//   lumo3d_font_generator UNIFONT_JP.HEX OUTPUT.cpp

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The code point that code page 932 gives `bytes`, or none.
bool decode(iconv_t converter, const std::string& bytes, std::uint32_t& code_point) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string in = bytes;
    char out[8];
    char* in_at = in.data();
    char* out_at = out;
    std::size_t in_left = in.size(), out_left = sizeof out;
    if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) || in_left != 0 ||
        sizeof out - out_left != 4) {
        return false;
    }
    code_point = static_cast<std::uint32_t>(static_cast<unsigned char>(out[0])) |
                 static_cast<std::uint32_t>(static_cast<unsigned char>(out[1])) << 8 |
                 static_cast<std::uint32_t>(static_cast<unsigned char>(out[2])) << 16 |
                 static_cast<std::uint32_t>(static_cast<unsigned char>(out[3])) << 24;
    return true;
}

std::set<std::uint32_t> code_page_932_characters() {
    iconv_t converter = iconv_open("UTF-32LE", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        std::cerr << "lumo3d_font_generator: no CP932 converter\n";
        std::exit(1);
    }
    std::set<std::uint32_t> wanted{0xFFFD};
    std::uint32_t c = 0;
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (decode(converter, std::string(1, static_cast<char>(b)), c)) {
            wanted.insert(c);
        }
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) {
            continue;
        }
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            if (trail != 0x7F && decode(converter, pair, c)) {
                wanted.insert(c);
            }
        }
    }
    iconv_close(converter);
    return wanted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: lumo3d_font_generator UNIFONT.HEX OUTPUT.cpp\n";
        return 2;
    }
    const std::set<std::uint32_t> wanted = code_page_932_characters();
    std::ifstream hex(argv[1]);
    if (!hex) {
        std::cerr << "lumo3d_font_generator: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::map<std::uint32_t, std::string> glyphs;
    for (std::string line; std::getline(hex, line);) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::uint32_t code = static_cast<std::uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        const std::string bits = line.substr(colon + 1);
        if (wanted.count(code) != 0 && (bits.size() == 32 || bits.size() == 64)) {
            glyphs[code] = bits;
        }
    }
    std::ostringstream out;
    out << "// Written by lumo3d_font_generator from GNU Unifont; do not edit.\n"
           "#include \"tools/window/window_font.hpp\"\n\n"
           "namespace lumo3d::tools::window {\n\n"
           "const FontGlyph font_glyphs[] = {\n";
    std::uint32_t offset = 0;
    for (const auto& [code, bits] : glyphs) {
        const unsigned width = bits.size() == 32 ? 8 : 16;
        out << "    {0x" << std::hex << code << std::dec << ", " << width << ", " << offset << "},\n";
        offset += static_cast<std::uint32_t>(bits.size() / 2);
    }
    out << "};\nconst std::size_t font_glyph_count = " << glyphs.size() << ";\n\nconst std::uint8_t font_bits[] = {\n";
    for (const auto& [code, bits] : glyphs) {
        out << "   ";
        for (std::size_t i = 0; i < bits.size(); i += 2) {
            out << " 0x" << bits.substr(i, 2) << ",";
        }
        out << "\n";
    }
    out << "};\n\n}  // namespace lumo3d::tools::window\n";
    std::ofstream file(argv[2]);
    file << out.str();
    return file ? 0 : 1;
}
