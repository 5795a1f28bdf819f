// The window's keys as the PC-9801's keyboard BIOS gives them to a program.

#include "tools/window/pc98_keys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo3d::tools::window {
namespace {

// Feeds one window event at a time to pc98_keys and compares the whole list of keys that comes
// back, each a key code and a character. Two helpers build the events, one for a pressed key and
// one for typed text. The table fixes the split between them: printable characters come out of
// text events, while the key event of a plain letter or of the space bar gives nothing, so a press
// that arrives as both kinds is typed once.
WindowEvent key(HostKey k, char letter = 0, bool control = false) {
    WindowEvent e;
    e.kind = WindowEvent::Kind::key;
    e.key = k;
    e.letter = letter;
    e.control = control;
    return e;
}

WindowEvent text(const std::string& typed) {
    WindowEvent e;
    e.kind = WindowEvent::Kind::text;
    e.text = typed;
    return e;
}

TEST(Pc98Keys, EachHostKeyTypesThePc98KeyCodeAndCharacter) {
    struct Case {
        const char* what;
        WindowEvent event;
        std::vector<pc98::Key> keys;
    };
    // An empty list means that nothing is typed. Arrows and function keys have the character 0x00,
    // so a program can tell them by the code alone; CTRL with c keeps a key code but gives 0x03,
    // the letter's place in the alphabet.
    const Case cases[] = {
        {"a letter", text("a"), {{0x1D, 'a'}}},
        {"a shifted letter", text("Z"), {{0x29, 'Z'}}},
        {"digits", text("10"), {{0x01, '1'}, {0x0A, '0'}}},
        {"space", text(" "), {{0x34, 0x20}}},
        {"a shifted symbol", text("+"), {{0x26, '+'}}},
        {"the backslash, on the yen key", text("\\"), {{0x0D, '\\'}}},
        {"a character no key types", text("\xC3\xA9"), {}},
        {"RETURN", key(HostKey::enter), {{0x1C, 0x0D}}},
        {"ESC", key(HostKey::escape), {{0x00, 0x1B}}},
        {"BS", key(HostKey::backspace), {{0x0E, 0x08}}},
        {"TAB", key(HostKey::tab), {{0x0F, 0x09}}},
        {"up", key(HostKey::up), {{0x3A, 0x00}}},
        {"left", key(HostKey::left), {{0x3B, 0x00}}},
        {"right", key(HostKey::right), {{0x3C, 0x00}}},
        {"down", key(HostKey::down), {{0x3D, 0x00}}},
        {"f.1", key(HostKey::f1), {{0x62, 0x00}}},
        {"f.10", key(HostKey::f10), {{0x6B, 0x00}}},
        {"F11, which the PC-9801 has not", key(HostKey::f11), {}},
        {"CTRL-C", key(HostKey::letter, 'c', true), {{0x2B, 0x03}}},
        {"a letter's key, whose character comes as text", key(HostKey::letter, 'c'), {}},
        {"the space bar's key, likewise", key(HostKey::space), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc98_keys(c.event), c.keys) << c.what;
    }
}

}  // namespace
}  // namespace lumo3d::tools::window
