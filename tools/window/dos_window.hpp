#pragma once
// lumo3d dos --window: the DOS command lines run as `lumo3d dos` runs them, with the machine's
// screen in a window: the graphics as the monitor shows them at each refresh, the text screen
// while graphics are off; the refreshes at the PC-98's pace on the wall clock (56.4 a second,
// the vertical sync a program waits for following the window's pictures); the window's keys
// typed to the keyboard BIOS (tools/window/pc98_keys.hpp) and F12 a screenshot. The window ends
// when the last line ends; closing it stops the machine as a Ctrl-C would (exit status 130).
// --frames N stops the run after N refreshes (exit status 0), --screenshot writes what the window
// shows when it ends.

#include "tools/dos_command.hpp"

namespace lumo3d::tools::window {

// As run_dos: the last line's exit status, 1 after a message (no display, a machine fault).
int run_dos_window(const DosOptions& options);

}  // namespace lumo3d::tools::window
