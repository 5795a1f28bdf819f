#pragma once
// The standard output of a script run: console text as the machine writes it, rendered by one
// ConsoleRenderer for the whole run, and the lines the script itself prints (command output,
// trace lines), all in the order they happen. A line of the script's own always starts at a
// line start: when the console text so far did not end with a newline, one is written first.

#include <cstdint>
#include <ostream>
#include <span>
#include <string_view>

#include "pc98/console_renderer.hpp"

namespace lumo3d::tools::script {

class ScriptOutput {
public:
    ScriptOutput(std::ostream& out, pc98::ColorMode color);

    // Bytes the machine wrote to its console.
    void console(std::span<const std::uint8_t> bytes);
    // One line of the script's own; `text` holds no newline.
    void line(std::string_view text);
    // End of the run: what the renderer held back is written, the output ends at a line start
    // and is flushed.
    void finish();

private:
    enum class Position : std::uint8_t { line_start, inside_line };
    // Escape sequences in the rendered text (colour) do not move the cursor.
    enum class Escape : std::uint8_t { none, after_escape, control_sequence };

    void write(std::string_view text);
    void start_line();

    std::ostream& m_out;
    pc98::ConsoleRenderer m_renderer;
    Position m_position = Position::line_start;
    Escape m_escape = Escape::none;
};

}  // namespace lumo3d::tools::script
