/*
 * Keeps a grid of character cells, changes it by console output and paints it into an image.
 * write() has the renderer turn console bytes into UTF-8 with escape sequences; write_rendered()
 * splits that into runs of text, control bytes and sequences, which go to put_text(), control()
 * and sequence(). These share one cursor and one attribute, and record visible changes in
 * m_changed until picture() clears it. A wide character fills a left and a right cell, so put()
 * and erase() call free_cells() before they overwrite cells, lest half a character stay behind.
 */
#include "tools/window/text_screen.hpp"

#include <algorithm>
#include <charconv>

#include "tools/window/window_font.hpp"

namespace lumo3d::tools::window {

namespace {

constexpr char escape = '\x1B';
constexpr std::uint32_t tab_width = 8;
// The underline and the cursor: the cell's last rows of dots.
constexpr std::uint32_t underline_row = glyph_height - 1;
constexpr std::uint32_t cursor_rows = 2;

// Colour 3 has bits 0 and 1 set and gives 255, 255, 0, which is yellow; 7 gives white.
pc98::Rgb colour_of(std::uint8_t ansi) {
    const auto full = [&](int bit) { return static_cast<std::uint8_t>((ansi >> bit) & 1 ? 255 : 0); };
    return pc98::Rgb{full(0), full(1), full(2)};
}

// The numbers of a sequence's parameters, "" as none and an empty field as 0.
std::vector<std::uint32_t> numbers(std::string_view parameters) {
    std::vector<std::uint32_t> values;
    if (parameters.empty()) {
        return values;
    }
    std::size_t start = 0;
    for (;;) {
        // Without a further ';' find gives npos, which min turns into the end of the text. So
        // "2;;5" gives 2, 0, 5, and "2;" gives 2, 0.
        const std::size_t end = std::min(parameters.find(';', start), parameters.size());
        std::uint32_t value = 0;
        // from_chars leaves value at 0 when the field is empty, does not start with a digit or is
        // too large.
        std::from_chars(parameters.data() + start, parameters.data() + end, value);
        values.push_back(value);
        if (end == parameters.size()) {
            return values;
        }
        start = end + 1;
    }
}

// A count or a place of a sequence, where 0 and none mean 1.
std::uint32_t count_at(const std::vector<std::uint32_t>& values, std::size_t index) {
    return index < values.size() && values[index] != 0 ? values[index] : 1;
}

}  // namespace

TextScreen::TextScreen() : m_cells(static_cast<std::size_t>(columns) * rows) {}

void TextScreen::write(std::span<const std::uint8_t> console_bytes) {
    write_rendered(m_renderer.feed(console_bytes));
}

// The escape state and the parameters are members, so a sequence split between two calls is taken
// up again in the next. Text is not held back: the run still open at the end is put on the screen.
void TextScreen::write_rendered(std::string_view text) {
    std::size_t run = 0;  // where the text since the last control began
    const auto flush = [&](std::size_t end) {
        if (end > run) {
            put_text(text.substr(run, end - run));
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (m_escape) {
            case Escape::none:
                if (c == escape) {
                    flush(i);
                    m_escape = Escape::escape;
                } else if (static_cast<unsigned char>(c) < 0x20) {
                    flush(i);
                    control(c);
                } else {
                    // Skips the `run = i + 1` below, so ordinary bytes lengthen the run until a
                    // control byte or ESC flushes it.
                    continue;
                }
                run = i + 1;
                break;
            case Escape::escape:
                // Any byte but '[' after ESC is dropped together with it.
                m_escape = c == '[' ? Escape::sequence : Escape::none;
                m_sequence.clear();
                run = i + 1;
                break;
            case Escape::sequence:
                // The final byte ends the sequence: for ESC [ 2;5H, m_sequence holds "2;5" and 'H'
                // is passed on.
                if (c >= 0x40 && c <= 0x7E) {
                    m_escape = Escape::none;
                    sequence(c);
                } else {
                    m_sequence.push_back(c);
                }
                run = i + 1;
                break;
        }
    }
    if (m_escape == Escape::none) {
        flush(text.size());
    }
}

void TextScreen::put_text(std::string_view utf8) {
    for_each_code_point(utf8, [this](std::uint32_t c) { put(c); });
}

// A full-width character of which only one cell is written over loses its other cell too.
void TextScreen::free_cells(std::uint32_t from, std::uint32_t to) {
    // Only the two ends of the range can cut a character in half; the cells between are the
    // caller's to overwrite. A narrow character put on column 5, over a wide one in 4 and 5,
    // blanks column 4. A right half is never cell 0, so from - 1 is valid. This has to run while
    // the cells still hold their old parts.
    if (from < to && m_cells[from].part == Part::right) {
        m_cells[from - 1] = blank();
    }
    if (from < to && to < m_cells.size() && m_cells[to - 1].part == Part::left) {
        m_cells[to] = blank();
    }
}

void TextScreen::put(std::uint32_t code_point) {
    const std::uint32_t width = glyph_of(code_point).width / cell_width;
    // The wrap waits for the next character: once column 79 is filled, m_column is 80 and the
    // cursor stays on its row, so CR LF after a full row goes down one row, not two. A wide
    // character at column 79 wraps as well, since 79 + 2 is more than 80.
    if (m_column + width > columns) {
        m_column = 0;
        line_feed();
    }
    const std::uint32_t here = m_row * columns + m_column;
    free_cells(here, here + width);
    m_cells[here] = Cell{code_point, width == 2 ? Part::left : Part::whole, m_attribute};
    if (width == 2) {
        // The space only holds the place; picture() and row_text() pass over right cells.
        m_cells[here + 1] = Cell{' ', Part::right, m_attribute};
    }
    m_column += width;
    m_changed = true;
}

void TextScreen::line_feed() {
    if (m_row + 1 < rows) {
        ++m_row;
        return;
    }
    // On the last row the text moves up instead of the cursor: rows 1 to 24 become 0 to 23, and
    // the freed row is blank in the current attribute.
    std::move(m_cells.begin() + columns, m_cells.end(), m_cells.begin());
    std::fill(m_cells.end() - columns, m_cells.end(), blank());
}

void TextScreen::control(char byte) {
    switch (byte) {
        case '\r':
            m_column = 0;
            break;
        case '\n':
            line_feed();
            break;
        case '\t':
            // Column 10 goes to (10 / 8 + 1) * 8 = 16. From 75 the stop would be 80, so the cursor
            // stays at 79: a tab does not wrap.
            m_column = std::min(columns - 1, (m_column / tab_width + 1) * tab_width);
            break;
        default:
            return;  // BEL: the window has no sound
    }
    m_changed = true;
}

void TextScreen::erase(std::uint32_t from, std::uint32_t to) {
    free_cells(from, to);
    // Blanks carry the current attribute, so erasing while reverse is on fills the area with the
    // ink colour.
    std::fill(m_cells.begin() + from, m_cells.begin() + to, blank());
    m_changed = true;
}

void TextScreen::sequence(char final_byte) {
    // Taken before numbers(), which cannot read the '?'.
    if (m_sequence == "?25") {
        if (final_byte == 'l' || final_byte == 'h') {
            m_cursor_shown = final_byte == 'h';
            m_changed = true;
        }
        return;
    }
    const std::vector<std::uint32_t> values = numbers(m_sequence);
    const std::uint32_t part = values.empty() ? 0 : values[0];
    // After a full row m_column is 80; the cursor then counts as on the last cell, so ESC [ K
    // erases that cell and not an empty range.
    const std::uint32_t here = m_row * columns + std::min(m_column, columns - 1);
    const std::uint32_t row_start = m_row * columns;
    switch (final_byte) {
        case 'm':
            select_rendition(values);
            return;
        case 'H':
            // Places count from 1 and are held to the screen: ESC [ 30;5H gives row min(30, 25) -
            // 1 = 24 and column 4.
            m_row = std::min(count_at(values, 0), rows) - 1;
            m_column = std::min(count_at(values, 1), columns) - 1;
            break;
        case 'A':
            // Moving up 5 from row 2 takes off only 2; the unsigned row would wrap round below 0.
            m_row -= std::min(count_at(values, 0), m_row);
            break;
        case 'B':
            m_row = std::min(m_row + count_at(values, 0), rows - 1);
            break;
        case 'C':
            m_column = std::min(std::min(m_column, columns - 1) + count_at(values, 0), columns - 1);
            break;
        case 'D':
            m_column = std::min(m_column, columns - 1);
            m_column -= std::min(count_at(values, 0), m_column);
            break;
        case 'K':
            if (part == 0) {
                erase(here, row_start + columns);
            } else if (part == 1) {
                // The end is not included in erase(), so + 1 takes in the cursor's own cell.
                erase(row_start, here + 1);
            } else {
                erase(row_start, row_start + columns);
            }
            break;
        case 'J':
            if (part == 0) {
                erase(here, columns * rows);
            } else if (part == 1) {
                erase(0, here + 1);
            } else {
                erase(0, columns * rows);
            }
            break;
        case 's':
            // A column of 80 is saved as it is, so the wrap still due after a full row comes back
            // with ESC [ u.
            m_saved_row = m_row;
            m_saved_column = m_column;
            return;
        case 'u':
            m_row = m_saved_row;
            m_column = m_saved_column;
            break;
        default:
            return;
    }
    m_changed = true;
}

// Starts from the default attribute, not the current one: ESC [ 31m after ESC [ 4m gives red
// without the underline, and an empty list resets everything. Numbers not named here are passed
// over.
void TextScreen::select_rendition(const std::vector<std::uint32_t>& values) {
    Attribute attribute;
    for (const std::uint32_t v : values) {
        if (v == 0) {
            attribute = Attribute{};
        } else if (v == 4) {
            attribute.underline = true;
        } else if (v == 7) {
            attribute.reverse = true;
        } else if (v >= 30 && v <= 37) {
            attribute.colour = static_cast<std::uint8_t>(v - 30);
        }
    }
    m_attribute = attribute;
}

pc98::RgbImage TextScreen::picture() {
    pc98::RgbImage picture(columns * cell_width, rows * glyph_height);
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            const Cell& cell = at(row, column);
            if (cell.part == Part::right) {
                continue;
            }
            const FontGlyph& glyph = glyph_of(cell.code_point);
            const std::uint32_t width = std::min(glyph.width, (columns - column) * cell_width);
            const pc98::Rgb ink = colour_of(cell.attribute.colour);
            const std::uint32_t left = column * cell_width;
            const std::uint32_t top = row * glyph_height;
            for (std::uint32_t y = 0; y < glyph_height; ++y) {
                for (std::uint32_t x = 0; x < width; ++x) {
                    const bool dot = glyph_dot(glyph, x, y) || (cell.attribute.underline && y == underline_row);
                    // Reverse swaps which dots get the ink: those of the glyph and underline
                    // without it, all the others with it.
                    if (dot != cell.attribute.reverse) {
                        picture.set(left + x, top + y, ink);
                    }
                }
            }
        }
    }
    // Drawn after the cells so that it lies on top, in the colour of the current attribute. With
    // m_column at 80 it shows in the last cell.
    if (m_cursor_shown) {
        const std::uint32_t column = std::min(m_column, columns - 1);
        const pc98::Rgb ink = colour_of(m_attribute.colour);
        for (std::uint32_t y = glyph_height - cursor_rows; y < glyph_height; ++y) {
            for (std::uint32_t x = 0; x < cell_width; ++x) {
                picture.set(column * cell_width + x, m_row * glyph_height + y, ink);
            }
        }
    }
    m_changed = false;
    return picture;
}

std::string TextScreen::row_text(std::uint32_t row) const {
    std::string text;
    for (std::uint32_t column = 0; column < columns; ++column) {
        const Cell& cell = at(row, column);
        if (cell.part == Part::right) {
            continue;
        }
        const std::uint32_t c = cell.code_point;
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+3042 goes this way and gives the bytes E3 81 82.
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // For a row of spaces only, find gives npos, and npos + 1 is 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace lumo3d::tools::window
