#pragma once
// lumo3d dos [ARGS...]: runs "LUMO3D ARGS" on a fresh machine, shows its console output and
// exits with its exit code. lumo3d dos -c LINE [-c LINE]...: runs each LINE in turn on the one
// machine (install, then remove), exiting with the last one's code. The screen, as the refresh
// loop hands it out (tools/refresh_loop.hpp), can be written as a PNG when the last line ends or
// when a program first waits for a key (which then gets RETURN), and recorded as a GIF.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pc98/keyboard.hpp"
#include "tools/console_options.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d::tools {

struct DosOptions {
    ConsoleOptions console;
    MachineOptions machine;
    std::vector<std::string> arguments;
    std::vector<std::string> commands;
    std::vector<pc98::Key> keys;
    std::optional<std::filesystem::path> screenshot;  // a PNG
    bool screenshot_at_key = false;
    std::optional<std::filesystem::path> record;  // a GIF
};

// The key a program gets when --screenshot-at-key has taken the screen: RETURN.
inline constexpr pc98::Key screenshot_key{0x1C, 0x0D};

// The exit status of the last line run, or 1 after a machine fault.
int run_dos(const DosOptions& options);

}  // namespace lumo3d::tools
