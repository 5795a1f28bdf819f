#include "pc98/keyboard.hpp"

#include <array>
#include <cstdio>

#include "pc98/machine.hpp"
#include "pc98/machine_fault.hpp"

namespace lumo3d::pc98 {

namespace {

struct KeyRow {
    std::uint8_t code;
    char plain;
    char shifted;  // '\0' when the shifted key types nothing of ASCII
};

// The character keys of the PC-9801 keyboard, by key code.
constexpr std::array<KeyRow, 48> character_keys = {{
    {0x01, '1', '!'},  {0x02, '2', '"'}, {0x03, '3', '#'}, {0x04, '4', '$'},  {0x05, '5', '%'}, {0x06, '6', '&'},
    {0x07, '7', '\''}, {0x08, '8', '('}, {0x09, '9', ')'}, {0x0A, '0', '\0'}, {0x0B, '-', '='}, {0x0C, '^', '`'},
    {0x0D, '\\', '|'}, {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'},  {0x13, 'r', 'R'}, {0x14, 't', 'T'},
    {0x15, 'y', 'Y'},  {0x16, 'u', 'U'}, {0x17, 'i', 'I'}, {0x18, 'o', 'O'},  {0x19, 'p', 'P'}, {0x1A, '@', '~'},
    {0x1B, '[', '{'},  {0x1D, 'a', 'A'}, {0x1E, 's', 'S'}, {0x1F, 'd', 'D'},  {0x20, 'f', 'F'}, {0x21, 'g', 'G'},
    {0x22, 'h', 'H'},  {0x23, 'j', 'J'}, {0x24, 'k', 'K'}, {0x25, 'l', 'L'},  {0x26, ';', '+'}, {0x27, ':', '*'},
    {0x28, ']', '}'},  {0x29, 'z', 'Z'}, {0x2A, 'x', 'X'}, {0x2B, 'c', 'C'},  {0x2C, 'v', 'V'}, {0x2D, 'b', 'B'},
    {0x2E, 'n', 'N'},  {0x2F, 'm', 'M'}, {0x30, ',', '<'}, {0x31, '.', '>'},  {0x32, '/', '?'}, {0x33, '\0', '_'},
}};

constexpr Key escape_key{0x00, 0x1B};
constexpr Key backspace_key{0x0E, 0x08};
constexpr Key tab_key{0x0F, 0x09};
constexpr Key return_key{0x1C, 0x0D};
constexpr Key space_key{0x34, 0x20};

std::optional<Key> key_for(char c) {
    if (c == ' ') {
        return space_key;
    }
    for (const KeyRow& row : character_keys) {
        if (c != '\0' && (row.plain == c || row.shifted == c)) {
            return Key{row.code, static_cast<std::uint8_t>(c)};
        }
    }
    return std::nullopt;
}

}  // namespace

std::variant<std::vector<Key>, std::string> keys_for_text(std::string_view text) {
    std::vector<Key> keys;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (i + 1 == text.size()) {
                return std::string("a \\ ends the keys; write \\\\ for the backslash");
            }
            switch (text[++i]) {
                case 'r':
                case 'n':
                    keys.push_back(return_key);
                    break;
                case 'e':
                    keys.push_back(escape_key);
                    break;
                case 't':
                    keys.push_back(tab_key);
                    break;
                case 'b':
                    keys.push_back(backspace_key);
                    break;
                case '\\':
                    keys.push_back(*key_for('\\'));
                    break;
                default:
                    return std::string("unknown escape \\") + text[i] + " in the keys (\\r \\n \\e \\t \\b \\\\)";
            }
            continue;
        }
        const std::optional<Key> key = key_for(c);
        if (!key) {
            char message[64];
            std::snprintf(message, sizeof message, "no key of the keyboard types the character %02Xh",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            return std::string(message);
        }
        keys.push_back(*key);
    }
    return keys;
}

Key Keyboard::take(Machine& machine, std::string_view caller) {
    while (m_state.waiting.empty()) {
        if (!m_key_wait) {
            throw MachineFault(std::string(caller) +
                               " waits for a key, and none is typed ahead (type keys with the script command key or "
                               "lumo3d dos --keys)");
        }
        m_key_wait(KeyRequest::read);
        if (m_state.waiting.empty()) {
            machine.clock().pass_to_next_refresh();
        }
    }
    const Key key = m_state.waiting.front();
    m_state.waiting.pop_front();
    return key;
}

bool Keyboard::sense() {
    if (m_state.waiting.empty() && m_key_wait) {
        m_key_wait(KeyRequest::sense);
    }
    return !m_state.waiting.empty();
}

void Keyboard::bios_call(Machine& machine) {
    Registers& r = machine.cpu();
    switch (r.ah()) {
        case keyboard_bios::read_key: {
            const Key key = take(machine);
            r.ax = static_cast<std::uint16_t>((key.code << 8) | key.character);
            break;
        }
        case keyboard_bios::sense_key:
            if (sense()) {
                const Key key = m_state.waiting.front();
                r.ax = static_cast<std::uint16_t>((key.code << 8) | key.character);
                r.set_bh(1);
            } else {
                r.set_bh(0);
            }
            break;
        default:
            break;
    }
}

}  // namespace lumo3d::pc98
