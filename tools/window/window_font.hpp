#pragma once
// The window's font: GNU Unifont's 8 x 16 and 16 x 16 glyphs (its Japanese forms) for every
// character of code page 932, so that text fits the PC-98's own cells (80 x 25 on 640 x 400,
// a full-width character two cells), and the text over a picture of the window is drawn with it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc98/display/rgb_image.hpp"

namespace lumo3d::tools::window {

inline constexpr std::uint32_t glyph_height = 16;
inline constexpr std::uint32_t cell_width = 8;

struct FontGlyph {
    std::uint32_t code_point;
    std::uint32_t width;   // 8 or 16 dots
    std::uint32_t offset;  // into font_bits: a row a byte (8 wide) or two (16 wide), 16 rows
};

// Written by the build (lumo3d_font_generator), in code-point order.
extern const FontGlyph font_glyphs[];
extern const std::size_t font_glyph_count;
extern const std::uint8_t font_bits[];

// The glyph of `code_point`; the replacement character's when the font has none.
const FontGlyph& glyph_of(std::uint32_t code_point);
// Whether dot (x, y) of the glyph is set.
bool glyph_dot(const FontGlyph& glyph, std::uint32_t x, std::uint32_t y);

// The code points of UTF-8 text; a byte that starts no character is U+FFFD.
template <class Visit>
void for_each_code_point(std::string_view text, Visit visit);

// Draws UTF-8 `text` from dot (x, y) down-right, the glyphs' dots in `colour` (what lies
// under the rest stays), cut at the picture's edges. Returns the x after the text.
std::uint32_t draw_text(pc98::RgbImage& picture, std::uint32_t x, std::uint32_t y, std::string_view text,
                        pc98::Rgb colour);
// The width of `text` in dots.
std::uint32_t text_width(std::string_view text);
// Darkens a box of the picture, so that text over it can be read.
void shade_box(pc98::RgbImage& picture, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

template <class Visit>
void for_each_code_point(std::string_view text, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte < 0x80           ? 1
                                   : (byte >> 5) == 0x6  ? 2
                                   : (byte >> 4) == 0xE  ? 3
                                   : (byte >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || i + length > text.size()) {
            visit(std::uint32_t{0xFFFD});
            ++i;
            continue;
        }
        std::uint32_t c = length == 1 ? byte : byte & (0x7Fu >> length);
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3Fu);
        }
        visit(valid ? c : std::uint32_t{0xFFFD});
        i += valid ? length : 1;
    }
}

}  // namespace lumo3d::tools::window
