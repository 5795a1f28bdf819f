#pragma once

// How C++ declares a routine written in assembly for the 16-bit build: its arguments come on the
// stack, while the C++ around it passes its first three in registers (-mregparm=3). The same
// declaration is seen by the host and the web builds, which link no such routine and know no
// regparm (wasm32), so there it says nothing.
#if defined(__i386__)
#define LUMO3D_ASSEMBLY_ROUTINE [[gnu::regparm(0)]]
#else
#define LUMO3D_ASSEMBLY_ROUTINE
#endif
