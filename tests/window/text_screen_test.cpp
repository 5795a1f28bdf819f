// The text screen the window shows while graphics are off, written by the console's bytes.

#include "tools/window/text_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/window/window_font.hpp"

namespace lumo3d::tools::window {
namespace {

// Writes console bytes to a TextScreen and checks the two things that come out of it: the cells
// with the cursor, read as text, and the picture drawn from them. The text cases look at wrapping,
// full-width characters, erasing, cursor moves and scrolling. The picture case cuts single cells
// out of the image as strings of dots and compares them with the font's own glyphs drawn the same
// way. Each screen starts blank with its cursor at the top left, so the expected rows and
// positions count from there.
void write(TextScreen& screen, std::string_view bytes) {
    screen.write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Reads the first `count` rows from the top. A row's text ends at its last written cell, so a
// blank row is an empty string and expected rows carry no padding.
std::vector<std::string> rows_of(const TextScreen& screen, std::uint32_t count) {
    std::vector<std::string> rows;
    for (std::uint32_t r = 0; r < count; ++r) {
        rows.push_back(screen.row_text(r));
    }
    return rows;
}

// Code page 932 bytes in, rows and the cursor out.
TEST(TextScreen, TheConsolesBytesFillItsCellsAsThePc98Does) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> rows;  // the first rows
        std::uint32_t row, column;      // the cursor
    };
    // Eighty characters leave the cursor at column 80, one past the last cell, and still on row 0;
    // only a further character would move it to row 1.
    const std::string full_row(80, 'x');
    // After 79 cells only column 79 is free, too little for a character of two cells, so it goes
    // to row 1 and the cursor ends at column 2.
    std::string past_the_row(79, 'x');
    past_the_row += "\x82\x60";
    // Some literals are split because a hex escape takes in all the hex digits after it: \x61
    // followed directly by c would be read as one escape. In the half-overwritten case the
    // underscore takes column 0, column 1 turns blank, and the second character stays in columns 2
    // and 3.
    const Case cases[] = {
        {"lines", "A>DEMO\r\nOK", {"A>DEMO", "OK"}, 1, 2},
        {"a full-width character takes two cells",
         "\x82\x60\x82\x61"
         "c",
         {"ＡＢc"},
         0,
         5},
        {"half-width katakana one", "\xB1\xB2", {"ｱｲ"}, 0, 2},
        {"a row filled waits for the next character to go on", full_row, {full_row, ""}, 0, 80},
        {"a full-width character that does not fit goes to the next row",
         past_the_row,
         {std::string(79, 'x'), "Ａ"},
         1,
         2},
        {"a tab to the next column of eight", "ab\tc", {"ab      c"}, 0, 9},
        {"written over in half, a full-width character loses its other half", "\x82\x60\x82\x61\r_", {"_ Ｂ"}, 0, 1},
        {"ESC [ 2J clears and homes", "one\r\ntwo\x1b[2Jz", {"z", ""}, 0, 1},
        {"Ctrl-Z clears too",
         "one\x1a"
         "z",
         {"z"},
         0,
         1},
        {"ESC [ r;c H places the cursor, ESC [ K erases the rest of the row",
         "abcdef\x1b[1;3H\x1b[K"
         "Z",
         {"abZ"},
         0,
         3},
        {"ESC [ 1K erases up to the cursor", "abcdef\x1b[1;3H\x1b[1K", {"   def"}, 0, 2},
        {"cursor moves stop at the edges", "\x1b[5;5H\x1b[9A\x1b[99D*", {"*"}, 0, 1},
        {"the cursor kept and gone back to",
         "ab\x1b[s\r\ncd\x1b[u"
         "e",
         {"abe", "cd"},
         0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextScreen screen;
        write(screen, c.bytes);
        EXPECT_EQ(rows_of(screen, static_cast<std::uint32_t>(c.rows.size())), c.rows);
        EXPECT_EQ(screen.cursor_row(), c.row);
        EXPECT_EQ(screen.cursor_column(), c.column);
    }
}

TEST(TextScreen, ALineFeedOnTheLastRowScrollsTheScreenUp) {
    TextScreen screen;
    for (int line = 0; line < 26; ++line) {
        write(screen, "line " + std::to_string(line) + "\r\n");
    }
    EXPECT_EQ(screen.row_text(0), "line 2");
    EXPECT_EQ(screen.row_text(TextScreen::rows - 2), "line 25");
    EXPECT_EQ(screen.row_text(TextScreen::rows - 1), "");
    EXPECT_EQ(screen.cursor_row(), TextScreen::rows - 1);
}

// The dots of cell (row, column): which of them are `ink`, the rest must be black.
std::string cell_dots(const pc98::RgbImage& picture, std::uint32_t row, std::uint32_t column, pc98::Rgb ink) {
    std::string dots;
    for (std::uint32_t y = 0; y < glyph_height; ++y) {
        for (std::uint32_t x = 0; x < cell_width; ++x) {
            const pc98::Rgb c = picture.at(column * cell_width + x, row * glyph_height + y);
            // A dot of any third colour becomes '?', which glyph_dots never gives, so a wrong
            // colour fails the comparison instead of passing as dark.
            dots += c == ink ? '#' : c == pc98::Rgb{0, 0, 0} ? '.' : '?';
        }
    }
    return dots;
}

std::string glyph_dots(char c, bool reverse = false) {
    const FontGlyph& glyph = glyph_of(static_cast<unsigned char>(c));
    std::string dots;
    for (std::uint32_t y = 0; y < glyph_height; ++y) {
        for (std::uint32_t x = 0; x < cell_width; ++x) {
            // The inequality flips each dot when `reverse` is set: the ground is lit and the
            // strokes are dark.
            dots += glyph_dot(glyph, x, y) != reverse ? '#' : '.';
        }
    }
    return dots;
}

// The picture: each character's glyph in its colour (the console's red, reversed), the cursor
// an underline in its cell until it is hidden, and black everywhere else.
TEST(TextScreen, ThePictureDrawsTheGlyphsInTheirColoursAndTheCursor) {
    constexpr pc98::Rgb red{255, 0, 0}, white{255, 255, 255}, cyan{0, 255, 255};
    TextScreen screen;
    write(screen, "\x1b[31mA\x1b[7;36mB\x1b[m");
    ASSERT_TRUE(screen.changed());
    pc98::RgbImage picture = screen.picture();
    ASSERT_EQ(picture.width, 640u);
    ASSERT_EQ(picture.height, 400u);
    // Taking the picture clears the changed mark, so the mark has to be asked for before picture()
    // is called.
    EXPECT_FALSE(screen.changed());
    EXPECT_EQ(cell_dots(picture, 0, 0, red), glyph_dots('A'));
    EXPECT_EQ(cell_dots(picture, 0, 1, cyan), glyph_dots('B', true));
    // The cursor is the two lowest dot rows of the cell. With 80 columns and 25 rows on 640 by 400
    // dots a cell is 8 by 16, so 112 dark dots come before 16 lit ones.
    std::string cursor(glyph_height * cell_width - 2 * cell_width, '.');
    cursor += std::string(2 * cell_width, '#');
    EXPECT_EQ(cell_dots(picture, 0, 2, white), cursor);
    // Counts the lit pixels of the whole picture, three bytes to a pixel. If the sum equals that
    // of the three cells checked above, nothing is lit outside them.
    std::size_t lit = 0;
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
        lit += picture.pixels[i] != 0 || picture.pixels[i + 1] != 0 || picture.pixels[i + 2] != 0 ? 1 : 0;
    }
    const auto count = [](const std::string& dots) {
        return static_cast<std::size_t>(std::count(dots.begin(), dots.end(), '#'));
    };
    EXPECT_EQ(lit, count(glyph_dots('A')) + count(glyph_dots('B', true)) + 2 * cell_width);

    // ESC [ > 5 h hides the cursor.
    write(screen, "\x1b[>5h");
    // Hiding the cursor changes no character, yet it must count as a change, or a window that
    // redraws on changed() would keep the old underline.
    EXPECT_TRUE(screen.changed());
    picture = screen.picture();
    EXPECT_EQ(cell_dots(picture, 0, 2, white), std::string(glyph_height * cell_width, '.'));
}

}  // namespace
}  // namespace lumo3d::tools::window
