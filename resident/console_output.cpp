#include "resident/console_output.hpp"

#include "resident/dos_calls.hpp"
#include "resident/resident_data.hpp"

namespace lumo3d {

namespace {

// The resident's output buffer, written to DOS whenever it is full and by flush() at the end.
// The destructor writes nothing: a DOS call may end in a machine fault, which must not leave
// a destructor; text still in the buffer when a fault unwinds is dropped with the call.
class OutputBuffer {
public:
    explicit OutputBuffer(Platform& p) : m_p(p), m_start(p.resident_data() + resident_field::output) {}
    ~OutputBuffer() = default;
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void put(char c) {
        if (c == '\n') {
            put_byte('\r');
        }
        put_byte(static_cast<std::uint8_t>(c));
    }
    void put(const char* s) {
        while (*s != 0) {
            put(*s++);
        }
    }
    void put_unsigned(std::uint32_t v, std::uint32_t base) {
        char digits[10];
        std::uint8_t n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v % base];
            v /= base;
        } while (v != 0);
        while (n > 0) {
            put(digits[--n]);
        }
    }
    void put_signed(std::int32_t v) {
        std::uint32_t magnitude = static_cast<std::uint32_t>(v);
        if (v < 0) {
            put('-');
            magnitude = 0u - magnitude;
        }
        put_unsigned(magnitude, 10);
    }
    void flush() {
        if (m_used != 0) {
            dos_write_stdout(m_p, m_start, m_used);
            m_used = 0;
        }
    }

private:
    void put_byte(std::uint8_t b) {
        if (m_used == ResidentData::output_capacity) {
            flush();
        }
        m_p.poke8(m_start + m_used, b);
        ++m_used;
    }

    Platform& m_p;
    FarPtr m_start;
    std::uint16_t m_used = 0;
};

}  // namespace

void print_formatted(Platform& p, const char* format, const FormatArgument* arguments, std::uint8_t count) {
    OutputBuffer out(p);
    std::uint8_t next = 0;
    for (const char* f = format; *f != 0; ++f) {
        if (*f != '%' || f[1] == 0) {
            out.put(*f);
            continue;
        }
        const char conversion = *++f;
        if (conversion == '%') {
            out.put('%');
            continue;
        }
        if (next == count) {
            continue;  // a conversion without an argument prints nothing
        }
        const FormatArgument& a = arguments[next++];
        switch (conversion) {
            case 'c':
                out.put(static_cast<char>(a.number));
                break;
            case 's':
                out.put(a.kind == FormatArgument::Kind::text && a.text != nullptr ? a.text : "");
                break;
            case 'd':
                out.put_signed(a.number);
                break;
            case 'x':
                out.put_unsigned(static_cast<std::uint32_t>(a.number), 16);
                break;
            default:
                break;
        }
    }
    out.flush();
}

}  // namespace lumo3d
