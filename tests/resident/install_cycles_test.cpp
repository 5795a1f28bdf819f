// Installing and removing the resident over and over on one machine: every cycle succeeds and
// the host's memory stays flat, with the native resident and with LUMO3D.COM on the x86
// processor (whose emulator once kept every translation of the program it had made).

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

#include "generated/lumo3d_com_layout.hpp"
#include "pc98/dos/dos.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d {
namespace {

// AddressSanitizer keeps freed memory aside for a while (its quarantine), so there the resident
// set grows whatever the code does: the sanitizer build runs the cycles without weighing them.
// GCC says so with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool resident_set_tells = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool resident_set_tells = false;
#else
constexpr bool resident_set_tells = true;
#endif
#else
constexpr bool resident_set_tells = true;
#endif

// The resident set of this process in bytes.
std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void install_and_remove(pc98::Machine& machine, int cycles) {
    for (int i = 0; i < cycles; ++i) {
        const std::optional<pc98::ExitStatus> installed = machine.dos().run_command("LUMO3D");
        ASSERT_TRUE(installed && installed->code == 0 && installed->how == pc98::Termination::resident) << i;
        const std::optional<pc98::ExitStatus> removed = machine.dos().run_command("LUMO3D R");
        ASSERT_TRUE(removed && removed->how == pc98::Termination::normal) << i;
    }
}

TEST(InstallCycles, ManyCyclesKeepTheHostsMemoryFlat) {
    struct Case {
        const char* resident;
        tools::MachineOptions options;
        int cycles;
    };
    const Case cases[] = {
        {"the native resident", {std::nullopt, false}, 2000},
        // Before, each cycle held on to some 145 KB: 29 MB over these cycles.
        {"LUMO3D.COM", {dos_program::folder, true}, 200},
    };
    constexpr std::size_t allowed_growth = 8u << 20;  // the emulator's buffer between renewals, and slack
    for (const Case& c : cases) {
        auto machine = tools::make_fresh_machine(c.options);
        machine->console().set_listener(nullptr);
        // Unweighed, a tenth of the cycles finds what the sanitizers look for as well.
        const int cycles = resident_set_tells ? c.cycles : c.cycles / 10;
        install_and_remove(*machine, cycles);
        const std::size_t after_first = resident_bytes();
        install_and_remove(*machine, cycles);
        const std::size_t after_second = resident_bytes();
        if (!resident_set_tells) {
            continue;
        }
        EXPECT_LT(after_second, after_first + allowed_growth)
            << c.resident << ": " << after_first << " bytes after " << c.cycles << " cycles, " << after_second
            << " after twice as many";
    }
}

}  // namespace
}  // namespace lumo3d
