#pragma once
// The keyboard as programs see it through the keyboard BIOS (INT 18h): AH = 00h takes the next
// key, AH = 01h looks at it and leaves it waiting. A key is two bytes, the key code (which key:
// ESC 00h, 1 01h, Q 10h, A 1Dh, Z 29h, RETURN 1Ch, SPACE 34h, ...) and the character it types
// (its JIS code, 00h for a key without one).
//
// Nobody sits at this machine: the keys are typed ahead by the host (a script's key command,
// lumo3d dos --keys) and wait in order, or typed while the machine runs by a front end that
// watches it (a key wait, or its refresh listener: pc98/machine_clock.hpp). The BIOS buffer of
// the real machine holds 16 keys; here the keys typed all wait, since a host types them all
// at once.

#include <cstdint>
#include <deque>
#include <functional>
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

    // Asked whenever a program asks for a key (KeyRequest) and none waits. It may type one, or
    // throw MachineStop. After it, a sense answers at once; a read with still no key lets the
    // machine's time pass to the next refresh and asks again, as long as it takes: a front end
    // that watches the machine types a key there when a person does. Without one, a read that
    // finds no key is a machine fault, since no key can come.
    enum class KeyRequest : std::uint8_t { read, sense };
    using KeyWait = std::function<void(KeyRequest)>;
    void set_key_wait(KeyWait wait) { m_key_wait = std::move(wait); }

    void type(Key key) { m_state.waiting.push_back(key); }
    void type(const std::vector<Key>& keys) { m_state.waiting.insert(m_state.waiting.end(), keys.begin(), keys.end()); }
    const State& state() const { return m_state; }
    // Back to a state state() gave (Machine::restore).
    void restore(const State& state) { m_state = state; }

    // INT 18h AH = 00h: AH = key code, AL = character, once a key is there (see KeyWait).
    // AH = 01h: BH = 1 and AX = the next key when one waits (it stays), else BH = 0.
    void bios_call(Machine& machine);
    // The next key, taken: at once when one waits, else as INT 18h AH = 00h waits for it. The
    // DOS's keyboard input functions read it so; `caller` names the function in the fault.
    Key take(Machine& machine, std::string_view caller = "INT 18h function 00h");
    // Whether a key waits, after telling the key wait of a sense when none does.
    bool sense();

private:
    State m_state;
    KeyWait m_key_wait;
};

// The keys that type `text`: printable ASCII as on the PC-9801 keyboard (shifted where the
// character needs it), and the escapes \r or \n (RETURN), \e (ESC), \t (TAB), \b (BS), \\ (the
// backslash, on the yen key). A character no key types is an error naming it.
std::variant<std::vector<Key>, std::string> keys_for_text(std::string_view text);

}  // namespace lumo3d::pc98
