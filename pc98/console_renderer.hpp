#pragma once
// Turns the bytes that programs write to DOS standard output into text for a host terminal.
// The PC-98 console takes code page 932 text mixed with its own escape sequences; this class
// decodes the text to UTF-8 with iconv and translates the escape sequences to their ANSI
// equivalents (with colour) or drops them (without). It works incrementally, so a character
// or a sequence split across two writes comes out whole.
//
// Decisions that the console leaves open:
// - A pair that iconv rejects (a lead byte 81h-9Fh/E0h-FCh followed by a trail byte 40h-7Eh/
//   80h-FCh, e.g. 85xxh or 86xxh) becomes one U+FFFD, as it is one character cell on the
//   machine; any other rejected byte (80h, A0h, FDh-FFh, a lead byte without a trail byte)
//   becomes one U+FFFD by itself. Decoding goes on with the next byte.
// - CR, LF, TAB and BEL pass through; 1Ah clears and homes, 1Eh homes; every other C0 control
//   byte (BS, NUL, ...) is dropped, since its effect on the PC-98 screen has no faithful
//   rendering in a stream of host text.
// - Besides ESC [ and ESC *, ESC followed by 40h-7Eh is a two-byte sequence; ESC followed by
//   intermediate bytes (20h-2Fh, e.g. ")") is ended by a byte 30h-7Eh, so ESC ) 3 and ESC ( B
//   are consumed. ESC followed by anything else (a control byte, 30h-3Fh, 7Fh and above) drops
//   the ESC only and the byte is handled as usual.
// - Inside ESC [ a control byte or a byte of 80h and above ends the sequence as malformed:
//   the sequence is dropped and the byte is handled as usual, so a broken sequence cannot
//   swallow the text after it.
// - finish() drops an escape sequence that is still incomplete (escape sequences never turn
//   into text); an incomplete character becomes U+FFFD. With colour it also shows the cursor
//   again if the stream left it hidden.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

#include <iconv.h>

namespace lumo3d::pc98 {

enum class ColorMode { never, always };  // "auto" is resolved by the caller (isatty)
enum class ConsoleOutput { text, raw };  // raw: pass the exact bytes through untouched

class ConsoleRenderer {
public:
    explicit ConsoleRenderer(ColorMode color, ConsoleOutput output = ConsoleOutput::text);

    // Feed bytes as they are written; returns the host text that is complete so far.
    // A Shift-JIS lead byte or an escape sequence split across two feeds is held back
    // until the rest arrives.
    std::string feed(std::span<const std::uint8_t> bytes);

    // End of stream: whatever is held back is rendered (an incomplete character as U+FFFD).
    // The renderer is then ready for a new stream.
    std::string finish();

private:
    enum class EscapeState { ground, escape, escape_intermediate, control_sequence };
    enum class RunEnd { more_may_follow, complete };

    struct IconvCloser {
        void operator()(std::remove_pointer_t<iconv_t>* descriptor) const;
    };

    void feed_byte(std::uint8_t byte, std::string& out);
    void handle_control(std::uint8_t byte, std::string& out);
    void decode_text(RunEnd run_end, std::string& out);
    void dispatch_control_sequence(std::uint8_t final_byte, std::string& out);
    void select_graphic_rendition(std::span<const unsigned> parameters, std::string& out);
    void clear_and_home(std::string& out) const;
    bool colored() const { return m_color == ColorMode::always; }

    ColorMode m_color;
    ConsoleOutput m_output;
    std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser> m_converter;
    std::string m_text;  // undecoded text bytes, at most a held-back lead byte
    EscapeState m_state = EscapeState::ground;
    std::string m_sequence;  // parameter and intermediate bytes after ESC [
    bool m_sequence_overflow = false;
    bool m_sgr_emitted = false;
    bool m_cursor_hidden = false;
};

}  // namespace lumo3d::pc98
