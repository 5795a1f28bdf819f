#include "tools/script/script_output.hpp"

namespace lumo3d::tools::script {

namespace {

constexpr char escape = '\x1B';

}  // namespace

ScriptOutput::ScriptOutput(std::ostream& out, pc98::ColorMode color) : m_out(out), m_renderer(color) {}

void ScriptOutput::console(std::span<const std::uint8_t> bytes) {
    write(m_renderer.feed(bytes));
}

void ScriptOutput::line(std::string_view text) {
    start_line();
    write(text);
    write("\n");
}

void ScriptOutput::finish() {
    write(m_renderer.finish());
    start_line();
    m_out.flush();
}

void ScriptOutput::start_line() {
    if (m_position == Position::inside_line) {
        write("\n");
    }
}

void ScriptOutput::write(std::string_view text) {
    m_out << text;
    for (const char c : text) {
        switch (m_escape) {
            case Escape::after_escape:
                m_escape = c == '[' ? Escape::control_sequence : Escape::none;
                continue;
            case Escape::control_sequence:
                if (c >= '\x40' && c <= '\x7E') {
                    m_escape = Escape::none;
                }
                continue;
            case Escape::none:
                break;
        }
        if (c == escape) {
            m_escape = Escape::after_escape;
        } else if (c == '\n') {
            m_position = Position::line_start;
        } else if (c != '\r') {
            m_position = Position::inside_line;
        }
    }
}

}  // namespace lumo3d::tools::script
