#pragma once
// The host's keys as the PC-9801's keyboard BIOS gives them to a program (INT 18h functions 00h
// and 01h): a key code and the character it types (pc98/keyboard.hpp).
//   - characters come from what a key types (the window's text events, with the host's shift
//     and layout): printable ASCII as on the PC-9801 keyboard, the space among them;
//   - RETURN 1Ch/0Dh, ESC 00h/1Bh, BS 0Eh/08h, TAB 0Fh/09h;
//   - the arrows up 3Ah, left 3Bh, right 3Ch, down 3Dh and f.1 to f.10 (the host's F1 to F10)
//     62h to 6Bh, which type no character (00h);
//   - CTRL with a letter: the letter's key code and its control character (CTRL-C 2Bh/03h).
// Everything else types nothing: a key event whose key types a character waits for its text.

#include <optional>
#include <vector>

#include "pc98/keyboard.hpp"
#include "tools/window/sdl_window.hpp"

namespace lumo3d::tools::window {

std::vector<pc98::Key> pc98_keys(const WindowEvent& event);

}  // namespace lumo3d::tools::window
