#pragma once
// lumo3d dos [ARGS...]: runs "LUMO3D ARGS" on a fresh machine, shows its console output and
// exits with its exit code. lumo3d dos -c LINE [-c LINE]...: runs each LINE in turn on the one
// machine (install, then remove), exiting with the last one's code. The screen, as the refresh
// loop hands it out (tools/refresh_loop.hpp), can be written as a PNG when the last line ends or
// when a program first waits for a key (which then gets RETURN), and recorded as a GIF. A live
// front end (the window of --window) watches the run as it goes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc98/display/rgb_image.hpp"
#include "pc98/keyboard.hpp"
#include "pc98/machine.hpp"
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
    // --window: the screen in a window, the keyboard from it; --frames N ends the run after N
    // refreshes; --scale N as for view (0: the largest whole factor up to 2 that fits).
    bool window = false;
    std::optional<std::uint64_t> frames;
    std::uint32_t scale = 0;
};

class RefreshLoop;
class Refresh;

// A live front end on a run: it sees every refresh and what programs write to the console as it
// comes, and may type keys and stop the run (RefreshLoop::request_stop, as a Ctrl-C would).
class DosWatcher {
public:
    virtual ~DosWatcher() = default;
    // Before the first line runs. Throwing here ends the run before it starts, with the message.
    virtual void watch(pc98::Machine& machine, RefreshLoop& loop) = 0;
    // Each line, as it starts.
    virtual void line_started(const std::string& line) = 0;
    virtual void refreshed(const Refresh& refresh) = 0;
    virtual void console(std::span<const std::uint8_t> bytes) = 0;
    // The screen as the front end shows it, which --screenshot writes.
    virtual pc98::RgbImage screen(RefreshLoop& loop) = 0;
    // The exit status of a run it stopped.
    virtual int stopped_status() const = 0;
};

// The key a program gets when --screenshot-at-key has taken the screen: RETURN.
inline constexpr pc98::Key screenshot_key{0x1C, 0x0D};

// The exit status of the last line run, 1 after a machine fault, or the watcher's after it
// stopped the run.
int run_dos(const DosOptions& options, DosWatcher* watcher = nullptr);

}  // namespace lumo3d::tools
