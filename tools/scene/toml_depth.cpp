#include "tools/scene/toml_depth.hpp"

#include <algorithm>

#include "tools/scene/scene_error.hpp"

namespace lumo3d::tools::scene {

namespace {

class DepthScan {
public:
    DepthScan(std::string_view text, const std::string& file) : m_text(text), m_file(file) {}

    void run() {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == ' ' || c == '\t' || c == '\r') {
                advance(1);
            } else if (c == '\n') {
                new_line();
            } else if (c == '#') {
                while (m_at < m_text.size() && m_text[m_at] != '\n') {
                    advance(1);
                }
            } else if (c == '.') {
                m_dot_after_part = m_last_was_part;
                m_last_was_part = false;
                advance(1);
                m_line_has_content = true;
            } else if (c == '"' || c == '\'') {
                part(c);
            } else if (c == '[' || c == '{') {
                open_bracket(c);
            } else if (c == ']' || c == '}') {
                if (m_nesting > 0) {
                    --m_nesting;
                }
                other(1);
            } else if (c == '=' || c == ',') {
                other(1);
            } else {
                part(c);
            }
        }
    }

private:
    void advance(std::size_t count) {
        m_at += count;
        m_column += static_cast<int>(count);
    }
    void new_line() {
        ++m_at;
        ++m_line;
        m_column = 1;
        m_line_has_content = false;
        m_last_was_part = false;
        m_dot_after_part = false;
    }
    void other(std::size_t count) {
        advance(count);
        m_line_has_content = true;
        m_last_was_part = false;
        m_dot_after_part = false;
    }
    bool at(std::string_view what) const { return m_text.substr(m_at, what.size()) == what; }

    // A table header's brackets at the start of a line are no value: only its name counts.
    void open_bracket(char c) {
        if (c == '[' && m_nesting == 0 && !m_line_has_content) {
            other(at("[[") ? 2 : 1);
            return;
        }
        if (++m_nesting > toml_limit::value_nesting) {
            throw SceneError(SourcePlace{m_file, m_line, m_column},
                             "arrays and inline tables nested more than " + std::to_string(toml_limit::value_nesting) +
                                 " deep: a scene file nests them at most that deep");
        }
        other(1);
    }

    // A bare word or a string: one part of a key (or a value, counted alike: no value has more
    // than a few dots).
    void part(char c) {
        const int line = m_line, column = m_column;
        if (c == '"' || c == '\'') {
            skip_string(c);
        } else {
            while (m_at < m_text.size() && !ends_word(m_text[m_at])) {
                advance(1);
            }
        }
        m_parts = m_dot_after_part ? m_parts + 1 : 1;
        if (m_parts > toml_limit::dotted_parts) {
            throw SceneError(SourcePlace{m_file, line, column},
                             "a key or table name of more than " + std::to_string(toml_limit::dotted_parts) +
                                 " dotted parts: a scene file's names have at most that many");
        }
        m_line_has_content = true;
        m_last_was_part = true;
        m_dot_after_part = false;
    }

    static bool ends_word(char c) {
        switch (c) {
            case ' ':
            case '\t':
            case '\r':
            case '\n':
            case '#':
            case '.':
            case '"':
            case '\'':
            case '[':
            case ']':
            case '{':
            case '}':
            case '=':
            case ',':
                return true;
            default:
                return false;
        }
    }

    // "...", '...', """...""" or '''...''': escapes only in the double-quoted ones; a one-line
    // string ends at the end of its line at the latest.
    void skip_string(char quote) {
        const std::string three(3, quote);
        if (at(three)) {
            advance(3);
            while (m_at < m_text.size() && !at(three)) {
                if (quote == '"' && m_text[m_at] == '\\') {
                    step_in_string();
                }
                step_in_string();
            }
            advance(std::min<std::size_t>(3, m_text.size() - m_at));
            return;
        }
        advance(1);
        while (m_at < m_text.size() && m_text[m_at] != quote && m_text[m_at] != '\n') {
            if (quote == '"' && m_text[m_at] == '\\' && m_at + 1 < m_text.size() && m_text[m_at + 1] != '\n') {
                advance(1);
            }
            advance(1);
        }
        if (m_at < m_text.size() && m_text[m_at] == quote) {
            advance(1);
        }
    }
    void step_in_string() {
        if (m_at >= m_text.size()) {
            return;
        }
        if (m_text[m_at] == '\n') {
            ++m_at;
            ++m_line;
            m_column = 1;
        } else {
            advance(1);
        }
    }

    std::string_view m_text;
    const std::string& m_file;
    std::size_t m_at = 0;
    int m_line = 1;
    int m_column = 1;
    int m_nesting = 0;
    int m_parts = 0;
    bool m_line_has_content = false;
    bool m_last_was_part = false;
    bool m_dot_after_part = false;
};

}  // namespace

void check_toml_depth(std::string_view text, const std::string& file) {
    DepthScan(text, file).run();
}

}  // namespace lumo3d::tools::scene
