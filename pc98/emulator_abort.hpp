#pragma once

// The emulator ends the host with abort() on some code it cannot translate, and the bytes that
// make it do so can appear anywhere, while it runs too (x86 code that writes them and jumps
// there). A run of the emulator made through run_catching_abort returns false instead, and the
// host goes on. The line the emulator prints about it is not shown: the C standard error stream
// points nowhere during the run (the host's own messages go through other ways: C++ streams,
// the sanitizers' reports).
//
// What the emulator held is left half done: the caller must throw that emulator away and start
// another. The jump out of the abort passes over every frame in between without running its
// destructors, so only the emulator's own C frames may lie there: `run` calls the emulator
// directly, and the hooks it calls back abort nothing.

namespace lumo3d::pc98 {

bool run_catching_abort(void (*run)(void* context), void* context);

}  // namespace lumo3d::pc98
