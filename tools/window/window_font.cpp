/*
 * Draws UTF-8 text dot by dot over a picture and measures it. Each code point is looked up by
 * binary search in the generated glyph table. Drawing and measuring share that lookup, so both
 * advance by the same widths.
 */
#include "tools/window/window_font.hpp"

#include <algorithm>

namespace lumo3d::tools::window {

const FontGlyph& glyph_of(std::uint32_t code_point) {
    const FontGlyph* end = font_glyphs + font_glyph_count;
    const auto find = [&](std::uint32_t c) {
        return std::lower_bound(font_glyphs, end, c,
                                [](const FontGlyph& g, std::uint32_t wanted) { return g.code_point < wanted; });
    };
    const FontGlyph* at = find(code_point);
    if (at != end && at->code_point == code_point) {
        return *at;
    }
    // Used without a check, so the table must hold U+FFFD.
    return *find(0xFFFD);
}

bool glyph_dot(const FontGlyph& glyph, std::uint32_t x, std::uint32_t y) {
    // Bit 7 is the leftmost dot: in a 16-wide glyph, dot (10, 3) is bit 5 of byte offset + 7.
    // Callers keep x and y inside the glyph.
    const std::uint32_t bytes_a_row = glyph.width / 8;
    const std::uint8_t row = font_bits[glyph.offset + y * bytes_a_row + x / 8];
    return ((row >> (7 - x % 8)) & 1) != 0;
}

std::uint32_t draw_text(pc98::RgbImage& picture, std::uint32_t x, std::uint32_t y, std::string_view text,
                        pc98::Rgb colour) {
    for_each_code_point(text, [&](std::uint32_t c) {
        const FontGlyph& glyph = glyph_of(c);
        for (std::uint32_t gy = 0; gy < glyph_height && y + gy < picture.height; ++gy) {
            for (std::uint32_t gx = 0; gx < glyph.width && x + gx < picture.width; ++gx) {
                if (glyph_dot(glyph, gx, gy)) {
                    picture.set(x + gx, y + gy, colour);
                }
            }
        }
        // The full width counts even for a glyph cut at the edge, so the result can lie beyond the
        // picture.
        x += glyph.width;
    });
    return x;
}

std::uint32_t text_width(std::string_view text) {
    std::uint32_t width = 0;
    for_each_code_point(text, [&](std::uint32_t c) { width += glyph_of(c).width; });
    return width;
}

void shade_box(pc98::RgbImage& picture, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    for (std::uint32_t row = y; row < std::min(y + height, picture.height); ++row) {
        for (std::uint32_t column = x; column < std::min(x + width, picture.width); ++column) {
            // Works on the dots already there, so overlapping boxes darken twice: 255 becomes 63,
            // then 15.
            const pc98::Rgb c = picture.at(column, row);
            picture.set(column, row,
                        pc98::Rgb{static_cast<std::uint8_t>(c.red / 4), static_cast<std::uint8_t>(c.green / 4),
                                  static_cast<std::uint8_t>(c.blue / 4)});
        }
    }
}

}  // namespace lumo3d::tools::window
