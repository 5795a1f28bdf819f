#include "pc98/console_renderer.hpp"

#include <array>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace lumo3d::pc98 {
namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t bell = 0x07;
constexpr std::uint8_t tab = 0x09;
constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::uint8_t clear_screen = 0x1A;  // Ctrl-Z
constexpr std::uint8_t home = 0x1E;

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr std::string_view ansi_clear_and_home = "\x1B[2J\x1B[H";

// ESC [ bytes kept for one sequence; longer ones cannot be meaningful and are dropped.
constexpr std::size_t max_sequence_length = 32;
// Numeric parameters are clamped here so that parsing cannot overflow.
constexpr unsigned max_parameter = 9999;

bool is_lead_byte(std::uint8_t byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool is_trail_byte(std::uint8_t byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

bool is_intermediate(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x2F;
}
bool is_parameter(std::uint8_t byte) {
    return byte >= 0x30 && byte <= 0x3F;
}
bool is_final(std::uint8_t byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// The parameters of one ESC [ sequence: an optional private marker ("<=>?") followed by
// decimal numbers separated by ";". An empty field reads as 0.
struct ControlParameters {
    char marker = 0;
    std::vector<unsigned> values;
};

std::optional<ControlParameters> parse_parameters(std::string_view sequence) {
    ControlParameters parsed;
    if (!sequence.empty() && sequence.front() >= '<' && sequence.front() <= '?') {
        parsed.marker = sequence.front();
        sequence.remove_prefix(1);
    }
    if (sequence.empty()) {
        return parsed;
    }
    unsigned value = 0;
    for (const char c : sequence) {
        if (c == ';') {
            parsed.values.push_back(value);
            value = 0;
        } else if (c >= '0' && c <= '9') {
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (value > max_parameter) {
                value = max_parameter;
            }
        } else {
            return std::nullopt;  // intermediates, sub-parameters, a second marker
        }
    }
    parsed.values.push_back(value);
    return parsed;
}

// A count or coordinate parameter, where 0 and absent both mean 1.
unsigned count_at(const std::vector<unsigned>& values, std::size_t index) {
    return index < values.size() && values[index] != 0 ? values[index] : 1;
}

void append_number(std::string& out, unsigned value) {
    out += std::to_string(value);
}

}  // namespace

void ConsoleRenderer::IconvCloser::operator()(std::remove_pointer_t<iconv_t>* descriptor) const {
    iconv_close(descriptor);
}

ConsoleRenderer::ConsoleRenderer(ColorMode color, ConsoleOutput output) : m_color(color), m_output(output) {
    if (m_output == ConsoleOutput::raw) {
        return;  // raw output never decodes, so it needs no converter
    }
    iconv_t descriptor = iconv_open("UTF-8", "CP932");
    if (descriptor == reinterpret_cast<iconv_t>(std::intptr_t{-1})) {
        throw std::system_error(errno, std::generic_category(), "iconv_open(UTF-8, CP932)");
    }
    m_converter.reset(descriptor);
}

std::string ConsoleRenderer::feed(std::span<const std::uint8_t> bytes) {
    if (m_output == ConsoleOutput::raw) {
        return std::string(bytes.begin(), bytes.end());
    }
    std::string out;
    for (const std::uint8_t byte : bytes) {
        feed_byte(byte, out);
    }
    decode_text(RunEnd::more_may_follow, out);
    return out;
}

std::string ConsoleRenderer::finish() {
    std::string out;
    if (m_output == ConsoleOutput::raw) {
        return out;
    }
    decode_text(RunEnd::complete, out);
    m_state = EscapeState::ground;
    m_sequence.clear();
    m_sequence_overflow = false;
    if (colored() && m_sgr_emitted) {
        out += "\x1B[0m";
    }
    if (colored() && m_cursor_hidden) {
        out += "\x1B[?25h";
    }
    m_sgr_emitted = false;
    m_cursor_hidden = false;
    iconv(m_converter.get(), nullptr, nullptr, nullptr, nullptr);
    return out;
}

void ConsoleRenderer::feed_byte(std::uint8_t byte, std::string& out) {
    switch (m_state) {
        case EscapeState::ground:
            if (byte == escape) {
                decode_text(RunEnd::complete, out);
                m_state = EscapeState::escape;
            } else if (byte < 0x20) {
                decode_text(RunEnd::complete, out);
                handle_control(byte, out);
            } else {
                m_text.push_back(static_cast<char>(byte));
            }
            return;

        case EscapeState::escape:
            if (byte == '*') {
                m_state = EscapeState::ground;
                clear_and_home(out);
            } else if (byte == '[') {
                m_state = EscapeState::control_sequence;
                m_sequence.clear();
                m_sequence_overflow = false;
            } else if (is_intermediate(byte)) {
                m_state = EscapeState::escape_intermediate;  // ESC ) 3, ESC ( B and the like
            } else if (is_final(byte)) {
                m_state = EscapeState::ground;  // an unknown two-byte sequence
            } else {
                m_state = EscapeState::ground;  // a bare ESC: drop it and keep the byte
                feed_byte(byte, out);
            }
            return;

        case EscapeState::escape_intermediate:
            if (is_intermediate(byte)) {
                return;
            }
            m_state = EscapeState::ground;
            if (!is_parameter(byte) && !is_final(byte)) {
                feed_byte(byte, out);  // malformed: the byte is not part of the sequence
            }
            return;

        case EscapeState::control_sequence:
            if (is_parameter(byte) || is_intermediate(byte)) {
                if (m_sequence.size() < max_sequence_length) {
                    m_sequence.push_back(static_cast<char>(byte));
                } else {
                    m_sequence_overflow = true;
                }
                return;
            }
            m_state = EscapeState::ground;
            if (is_final(byte)) {
                dispatch_control_sequence(byte, out);
            } else {
                feed_byte(byte, out);  // malformed: the byte is not part of the sequence
            }
            return;
    }
}

void ConsoleRenderer::handle_control(std::uint8_t byte, std::string& out) {
    switch (byte) {
        case carriage_return:
        case line_feed:
        case tab:
        case bell:
            out.push_back(static_cast<char>(byte));
            break;
        case clear_screen:
            clear_and_home(out);
            break;
        case home:
            if (colored()) {
                out += "\x1B[H";
            }
            break;
        default:
            break;
    }
}

void ConsoleRenderer::decode_text(RunEnd run_end, std::string& out) {
    if (m_text.empty()) {
        return;
    }
    char* input = m_text.data();
    std::size_t input_left = m_text.size();
    while (input_left > 0) {
        std::array<char, 256> chunk;
        char* output = chunk.data();
        std::size_t output_left = chunk.size();
        const std::size_t result = iconv(m_converter.get(), &input, &input_left, &output, &output_left);
        const int error = errno;
        out.append(chunk.data(), static_cast<std::size_t>(output - chunk.data()));
        if (result != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        const auto first = static_cast<std::uint8_t>(input[0]);
        // glibc reports a lone lead byte at the end as EINVAL, but a lead byte of a range it
        // rejects may come back as EILSEQ; either way the next feed may complete it.
        const bool incomplete = error == EINVAL || (error == EILSEQ && input_left == 1 && is_lead_byte(first));
        if (incomplete && run_end == RunEnd::more_may_follow) {
            break;
        }
        std::size_t skipped = 1;
        if (incomplete) {
            skipped = input_left;
        } else if (input_left >= 2 && is_lead_byte(first) && is_trail_byte(static_cast<std::uint8_t>(input[1]))) {
            skipped = 2;  // a rejected pair is one character cell on the machine
        }
        out += replacement;
        input += skipped;
        input_left -= skipped;
        iconv(m_converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    m_text.erase(0, m_text.size() - input_left);
}

void ConsoleRenderer::dispatch_control_sequence(std::uint8_t final_byte, std::string& out) {
    if (m_sequence_overflow) {
        return;
    }
    const std::optional<ControlParameters> parsed = parse_parameters(m_sequence);
    if (!parsed) {
        return;
    }
    const std::vector<unsigned>& values = parsed->values;

    if (parsed->marker == '>') {
        // ESC [ > n h / l: 1 is the function-key row and 3 the line mode, which the host
        // terminal does not have; 5 is the cursor.
        if (values.size() != 1 || (final_byte != 'h' && final_byte != 'l')) {
            return;
        }
        if (values[0] == 5 && colored()) {
            m_cursor_hidden = final_byte == 'h';
            out += m_cursor_hidden ? "\x1B[?25l" : "\x1B[?25h";
        }
        return;
    }
    if (parsed->marker != 0) {
        return;
    }

    switch (final_byte) {
        case 'm':
            select_graphic_rendition(values, out);
            return;
        case 'H':
        case 'f':
            if (values.size() <= 2 && colored()) {
                out += "\x1B[";
                append_number(out, count_at(values, 0));
                out += ';';
                append_number(out, count_at(values, 1));
                out += 'H';
            }
            return;
        case 'A':
        case 'B':
        case 'C':
        case 'D':
            if (values.size() <= 1 && colored()) {
                out += "\x1B[";
                append_number(out, count_at(values, 0));
                out.push_back(static_cast<char>(final_byte));
            }
            return;
        case 'K': {
            // 0 erases to the end of the line, 1 from its start, 2 the whole line.
            const unsigned part = values.empty() ? 0 : values[0];
            if (values.size() <= 1 && part <= 2 && colored()) {
                out += "\x1B[";
                if (part != 0) {
                    append_number(out, part);
                }
                out += 'K';
            }
            return;
        }
        case 'J': {
            const unsigned part = values.empty() ? 0 : values[0];
            if (values.size() > 1) {
                return;
            }
            if (part == 2) {
                clear_and_home(out);
            } else if (part == 0 && colored()) {
                out += "\x1B[J";
            } else if (part == 1 && colored()) {
                out += "\x1B[1J";
            }
            return;
        }
        case 's':
        case 'u':
            if (values.empty() && colored()) {
                out += "\x1B[";
                out.push_back(static_cast<char>(final_byte));
            }
            return;
        default:
            return;
    }
}

void ConsoleRenderer::select_graphic_rendition(std::span<const unsigned> parameters, std::string& out) {
    // Colour numbers 0-7 in ANSI order; 17-23 are the console's aliases of 31,34,35,32,33,36,37.
    static constexpr std::array<unsigned, 7> alias_colors{1, 4, 5, 2, 3, 6, 7};
    struct Attribute {
        std::optional<unsigned> color;
        bool underline = false;
        bool blink = false;
        bool reverse = false;
    };
    // The console starts every SGR from the default attribute, so earlier ones do not add up.
    Attribute attribute;
    for (const unsigned parameter : parameters) {
        if (parameter == 0) {
            attribute = Attribute{};
        } else if (parameter == 4) {
            attribute.underline = true;
        } else if (parameter == 5) {
            attribute.blink = true;
        } else if (parameter == 7) {
            attribute.reverse = true;
        } else if (parameter >= 17 && parameter <= 23) {
            attribute.color = alias_colors[parameter - 17];
        } else if (parameter >= 30 && parameter <= 37) {
            attribute.color = parameter - 30;
        } else if (parameter >= 40 && parameter <= 47) {
            // The console has no background colour: 4x is colour x shown reversed.
            attribute.color = parameter - 40;
            attribute.reverse = true;
        }
    }
    if (!colored()) {
        return;
    }
    out += "\x1B[0";
    if (attribute.underline) {
        out += ";4";
    }
    if (attribute.blink) {
        out += ";5";
    }
    if (attribute.reverse) {
        out += ";7";
    }
    if (attribute.color) {
        out += ";3";
        append_number(out, *attribute.color);
    }
    out += 'm';
    m_sgr_emitted = true;
}

void ConsoleRenderer::clear_and_home(std::string& out) const {
    if (colored()) {
        out += ansi_clear_and_home;
    }
}

}  // namespace lumo3d::pc98
