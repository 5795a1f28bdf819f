#pragma once
// The keyboard as programs see it through the keyboard BIOS (INT 18h): AH = 00h takes the next
// key, AH = 01h looks at it and leaves it waiting. A key is two bytes, the key code (which key:
// ESC 00h, 1 01h, Q 10h, A 1Dh, Z 29h, RETURN 1Ch, SPACE 34h, ...) and the character it types
// (its JIS code, 00h for a key without one).
//
// Nobody sits at this machine: the keys are typed ahead by the host (a script's key command,
// lumo3d dos --keys) and wait in order. The BIOS buffer of the real machine holds 16 keys; here
// the keys the host typed ahead all wait, since nothing is typed faster than it is read.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumo3d::pc98 {

class Machine;

struct Key {
    std::uint8_t code = 0;
    std::uint8_t character = 0;
    bool operator==(const Key&) const = default;
};

namespace keyboard_bios {
inline constexpr std::uint8_t read_key = 0x00;
inline constexpr std::uint8_t sense_key = 0x01;
}  // namespace keyboard_bios

class Keyboard {
public:
    struct State {
        std::deque<Key> waiting;
        bool operator==(const State&) const = default;
    };

    void type(Key key) { m_state.waiting.push_back(key); }
    void type(const std::vector<Key>& keys) { m_state.waiting.insert(m_state.waiting.end(), keys.begin(), keys.end()); }
    const State& state() const { return m_state; }
    // Back to a state state() gave (Machine::restore).
    void restore(const State& state) { m_state = state; }

    // INT 18h AH = 00h: AH = key code, AL = character. With no key waiting, the real BIOS waits
    // for ever; this machine stops with a machine fault instead, since no key can come.
    // AH = 01h: BH = 1 and AX = the next key when one waits (it stays), else BH = 0.
    void bios_call(Machine& machine);

private:
    State m_state;
};

// The keys that type `text`: printable ASCII as on the PC-9801 keyboard (shifted where the
// character needs it), and the escapes \r or \n (RETURN), \e (ESC), \t (TAB), \b (BS), \\ (the
// backslash, on the yen key). A character no key types is an error naming it.
std::variant<std::vector<Key>, std::string> keys_for_text(std::string_view text);

}  // namespace lumo3d::pc98
