/*
 * Draws the key help and the messages over a finished picture. Both measure their text first, then
 * shade a box and draw the lines on it; shading after the text would darken the letters too. The
 * help is centred and not wrapped, while messages are wrapped to the picture's width and sit at
 * its bottom.
 */
#include "tools/window/window_overlay.hpp"

#include <algorithm>

#include "tools/window/window_font.hpp"

namespace lumo3d::tools::window {

namespace {

constexpr pc98::Rgb text_colour{255, 255, 255};
constexpr pc98::Rgb message_colour{255, 224, 96};
constexpr std::uint32_t margin = 8;

// `line` in pieces no wider than `width` dots, broken between characters.
std::vector<std::string> wrapped(const std::string& line, std::uint32_t width) {
    std::vector<std::string> pieces;
    std::string piece;
    std::uint32_t used = 0;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t length = 1;
        const auto byte = static_cast<unsigned char>(line[i]);
        // The lead byte gives the length, which keeps the bytes of a well-formed character in one
        // piece. substr stops at the end of the text when fewer bytes are left.
        length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : 4;
        const std::string character = line.substr(i, length);
        const std::uint32_t w = text_width(character);
        // A character wider than the whole width still goes into an empty piece; without that test
        // an empty piece would be pushed first.
        if (used + w > width && !piece.empty()) {
            pieces.push_back(piece);
            piece.clear();
            used = 0;
        }
        piece += character;
        used += w;
        i += length;
    }
    if (!piece.empty()) {
        pieces.push_back(piece);
    }
    return pieces;
}

}  // namespace

const std::vector<std::string>& view_key_help() {
    // Built at the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> lines = {
        "Arrows, drag  turn the camera about the scene's centre",
        "+ -, wheel    nearer, farther",
        "W A S D       forward, left, back, right",
        "Home          the scene's own camera again",
        "Space         pause, go on",
        ".             one frame on, while paused",
        "F12           screenshot beside the scene (SCENE-NNNN.png)",
        "Tab           native resident or LUMO3D.COM (with --path)",
        "F1            these keys",
        "Esc, Q        quit",
    };
    return lines;
}

void draw_key_help(pc98::RgbImage& picture) {
    const std::vector<std::string>& lines = view_key_help();
    std::uint32_t width = 0;
    for (const std::string& line : lines) {
        width = std::max(width, text_width(line));
    }
    const std::uint32_t height = static_cast<std::uint32_t>(lines.size()) * glyph_height;
    // The comparison keeps the unsigned subtraction from wrapping when the text is larger than the
    // picture. Ten lines take 160 dots, so on a 400-dot-high picture they start at 120.
    const std::uint32_t left = picture.width > width ? (picture.width - width) / 2 : 0;
    const std::uint32_t top = picture.height > height ? (picture.height - height) / 2 : 0;
    shade_box(picture, left > margin ? left - margin : 0, top > margin ? top - margin : 0, width + 2 * margin,
              height + 2 * margin);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        draw_text(picture, left, top + static_cast<std::uint32_t>(i) * glyph_height, lines[i], text_colour);
    }
}

void draw_message_lines(pc98::RgbImage& picture, const std::vector<std::string>& lines) {
    std::vector<std::string> pieces;
    for (const std::string& line : lines) {
        // On a picture 640 dots wide a piece gets 624, or 78 cells.
        for (const std::string& piece : wrapped(line, picture.width - 2 * margin)) {
            pieces.push_back(piece);
        }
    }
    if (pieces.empty()) {
        return;
    }
    const auto height =
        static_cast<std::uint32_t>(std::min<std::size_t>(pieces.size(), picture.height / glyph_height)) * glyph_height;
    // Two pieces on 400 rows give height 32 and top 364; the box then covers rows 360 to 399, down
    // to the edge.
    const std::uint32_t top = picture.height - height - margin / 2;
    shade_box(picture, 0, top - margin / 2, picture.width, height + margin);
    for (std::size_t i = 0; i < pieces.size() && (i + 1) * glyph_height <= height; ++i) {
        draw_text(picture, margin, top + static_cast<std::uint32_t>(i) * glyph_height, pieces[i], message_colour);
    }
}

}  // namespace lumo3d::tools::window
