#pragma once
// Functions 14 and 20: the graphics screen on and off.
//
// start_graphics: builds the complement tiles; hides the cursor ("\x1b[>5h") and the
// function-key line ("\x1b[>1h") and clears the text screen with its cursor home
// ("\x1b[2J"), each one write to standard output; 01h to port 6Ah (16 colours); INT 18h
// AH = 42h, CH = 80h, CL = 0 (200 lines, VRAM bytes 0..15999); 08h to port 68h; INT 18h
// AH = 40h with the registers the previous call returned, AH changed; drawing page 0,
// display page 0; clears rows 0..199 of the planes; sets the screen bounds to 0, 0, 639,
// 399 and the clip window to the whole screen. It may be called again at any time.
//
// stop_graphics: shows the cursor ("\x1b[>5l") and the function-key line ("\x1b[>1l") and
// calls INT 18h AH = 41h. The ports, planes, clip window and tables stay as they are.

#include "platform/platform.hpp"

namespace lumo3d {

void start_graphics(Platform& p);
void stop_graphics(Platform& p);

}  // namespace lumo3d
