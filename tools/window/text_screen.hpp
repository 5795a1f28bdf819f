#pragma once
// The PC-98's text screen, as the window shows it while graphics are off: 80 columns and 25 rows
// of 8 x 16 cells, 640 x 400, written by what programs write to the console. The bytes go
// through ConsoleRenderer (with colour), which turns the console's code page 932 text and escape
// sequences into UTF-8 and a few ANSI sequences; this screen follows those:
//   text          each character in the cells of its glyph in the window's font: a full-width
//                 one (a double-byte character of code page 932) takes two; a character that
//                 does not fit the rest of the row goes to the next one, and the screen scrolls
//                 up from the last row;
//   CR, LF, TAB   to the row's start, a row down, to the next column of eight; BEL sounds nothing;
//   ESC [ 2J, H   clear, home; ESC [ r;c H, A B C D move the cursor (kept on the screen);
//   ESC [ K, J    erase in the row, in the screen (0 from the cursor on, 1 up to it, 2 all);
//   ESC [ s, u    keep the cursor's place and go back to it;
//   ESC [ 0;4;5;7;3n m   the attribute: underline, blink (shown steady), reverse, colour n
//                 (ANSI order: 1 red, 2 green, 4 blue and their sums; the PC-98's eight colours at
//                 full strength; white without one);
//   ESC [ ? 25 l, h      hide and show the cursor, an underline in its cell (steady, as the
//                 screen is drawn when it changes, not to blink).
// Anything else the renderer cannot write; an unknown sequence is dropped.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc98/console_renderer.hpp"
#include "pc98/display/rgb_image.hpp"

namespace lumo3d::tools::window {

class TextScreen {
public:
    static constexpr std::uint32_t columns = 80;
    static constexpr std::uint32_t rows = 25;

    TextScreen();

    // Bytes as programs write them to the console.
    void write(std::span<const std::uint8_t> console_bytes);
    // Text as ConsoleRenderer writes it with colour (what write() feeds itself).
    void write_rendered(std::string_view text);

    // Whether the screen changed since the last picture was made.
    bool changed() const { return m_changed; }
    // The screen, 640 x 400.
    pc98::RgbImage picture();

    // The characters of a row in UTF-8, without the spaces at its end.
    std::string row_text(std::uint32_t row) const;
    std::uint32_t cursor_row() const { return m_row; }
    std::uint32_t cursor_column() const { return m_column; }
    bool cursor_shown() const { return m_cursor_shown; }

private:
    struct Attribute {
        std::uint8_t colour = 7;  // ANSI order: bit 0 red, bit 1 green, bit 2 blue
        bool underline = false;
        bool reverse = false;
        bool operator==(const Attribute&) const = default;
    };
    // A full-width character lies in two cells: its left one holds it, the right one is taken.
    enum class Part : std::uint8_t { whole, left, right };
    struct Cell {
        std::uint32_t code_point = ' ';
        Part part = Part::whole;
        Attribute attribute;
    };
    enum class Escape : std::uint8_t { none, escape, sequence };

    Cell& at(std::uint32_t row, std::uint32_t column) { return m_cells[row * columns + column]; }
    const Cell& at(std::uint32_t row, std::uint32_t column) const { return m_cells[row * columns + column]; }
    void put_text(std::string_view utf8);
    void put(std::uint32_t code_point);
    void control(char byte);
    void sequence(char final_byte);
    void select_rendition(const std::vector<std::uint32_t>& values);
    void line_feed();
    // Cells `from` to `to` (not included) in reading order: blank, or about to be written.
    void erase(std::uint32_t from, std::uint32_t to);
    void free_cells(std::uint32_t from, std::uint32_t to);
    Cell blank() const { return Cell{' ', Part::whole, m_attribute}; }

    pc98::ConsoleRenderer m_renderer{pc98::ColorMode::always};
    std::vector<Cell> m_cells;
    std::uint32_t m_row = 0;
    std::uint32_t m_column = 0;  // `columns` once a row is full, until the next character
    std::uint32_t m_saved_row = 0;
    std::uint32_t m_saved_column = 0;
    Attribute m_attribute;
    bool m_cursor_shown = true;
    bool m_changed = true;
    Escape m_escape = Escape::none;
    std::string m_sequence;  // after ESC [
};

}  // namespace lumo3d::tools::window
