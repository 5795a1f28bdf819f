/*
 * Translates one window event into the key presses typed to the machine. Key events give at most
 * one key, for keys without text and for CTRL with a letter; text events give one key per
 * character that can be typed. Both paths share the character lookup, so a letter has the same key
 * code with or without CTRL.
 */
#include "tools/window/pc98_keys.hpp"

#include <string>
#include <variant>

#include "tools/window/window_font.hpp"

namespace lumo3d::tools::window {

namespace {

constexpr std::uint8_t function_key_1 = 0x62;

std::optional<pc98::Key> key_of_character(std::uint32_t code_point) {
    if (code_point < 0x20 || code_point > 0x7E) {
        return std::nullopt;
    }
    // The backslash is the escape of keys_for_text: written twice, it is the character.
    const std::string text = code_point == '\\' ? "\\\\" : std::string(1, static_cast<char>(code_point));
    const auto keys = pc98::keys_for_text(text);
    const auto* found = std::get_if<std::vector<pc98::Key>>(&keys);
    // Text that cannot be typed, or that takes more than one key, counts as no key.
    if (found == nullptr || found->size() != 1) {
        return std::nullopt;
    }
    return found->front();
}

std::optional<pc98::Key> key_of(const WindowEvent& event) {
    switch (event.key) {
        case HostKey::enter:
            return pc98::Key{0x1C, 0x0D};
        case HostKey::escape:
            return pc98::Key{0x00, 0x1B};
        case HostKey::backspace:
            return pc98::Key{0x0E, 0x08};
        case HostKey::tab:
            return pc98::Key{0x0F, 0x09};
        case HostKey::up:
            return pc98::Key{0x3A, 0x00};
        case HostKey::left:
            return pc98::Key{0x3B, 0x00};
        case HostKey::right:
            return pc98::Key{0x3C, 0x00};
        case HostKey::down:
            return pc98::Key{0x3D, 0x00};
        case HostKey::letter:
            if (event.control) {
                const std::optional<pc98::Key> letter = key_of_character(static_cast<unsigned char>(event.letter));
                if (letter) {
                    // The low five bits give the control character for either case: C is 43h and c
                    // is 63h, and both become 03h.
                    return pc98::Key{letter->code, static_cast<std::uint8_t>(event.letter & 0x1F)};
                }
            }
            // A plain letter is left to its text event; returning it here as well would type it
            // twice.
            return std::nullopt;
        default:
            break;
    }
    // Relies on f1 to f10 being consecutive in HostKey: f3 gives 62h + 2 = 64h.
    if (event.key >= HostKey::f1 && event.key <= HostKey::f10) {
        return pc98::Key{
            static_cast<std::uint8_t>(function_key_1 + static_cast<int>(event.key) - static_cast<int>(HostKey::f1)),
            0x00};
    }
    return std::nullopt;
}

}  // namespace

std::vector<pc98::Key> pc98_keys(const WindowEvent& event) {
    std::vector<pc98::Key> keys;
    if (event.kind == WindowEvent::Kind::key) {
        if (const std::optional<pc98::Key> key = key_of(event)) {
            keys.push_back(*key);
        }
    } else if (event.kind == WindowEvent::Kind::text) {
        for_each_code_point(event.text, [&](std::uint32_t c) {
            if (const std::optional<pc98::Key> key = key_of_character(c)) {
                keys.push_back(*key);
            }
        });
    }
    return keys;
}

}  // namespace lumo3d::tools::window
