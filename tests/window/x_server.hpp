#pragma once
// What the window's tests stand on: a virtual X server of their own (Xvfb), programs started on
// it and waited for with a time limit, and the X server's own view of a window: its title and
// its picture as the server holds it (not the program's buffer). Every wait polls for a
// condition with a generous limit, so that a loaded machine is slow, never wrong.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc98/display/rgb_image.hpp"

namespace lumo3d::tests::window {

using namespace std::chrono_literals;

// Long enough for a sanitizer build on a loaded machine.
inline constexpr std::chrono::seconds patience{90};

// A program running, its standard error into a file (and its standard output, when given one);
// killed if still running at the end.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
          const std::filesystem::path& error_file, const std::filesystem::path& working_folder = {},
          const std::filesystem::path& output_file = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }
    // The exit status once it ended within `limit`, else none.
    std::optional<int> wait(std::chrono::milliseconds limit);
    bool running();
    std::string error_text() const;
    std::string output_text() const;
    // Sends the program a signal (SIGINT: a Ctrl-C).
    void signal(int number);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::filesystem::path m_error_file;
    std::filesystem::path m_output_file;
};

// Xvfb on a display of its own, 1600 x 1200 at 24 bits.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return m_display; }
    // The environment a program started on this server gets: DISPLAY, and the rest as it was.
    std::vector<std::string> environment() const;

    // The top-level window of process `pid`, once it is shown.
    std::optional<unsigned long> window_of(pid_t pid, std::chrono::milliseconds limit);
    std::string title(unsigned long window);
    pc98::RgbImage picture(unsigned long window);
    // Keys as xdotool names them ("Left", "space", "F12"), typed into the window.
    void press(unsigned long window, const std::string& keys);
    // Asks the window to close, as a window manager does when its close button is clicked.
    void close_window(unsigned long window);

private:
    std::unique_ptr<Child> m_xvfb;
    std::string m_display;
    void* m_connection = nullptr;  // Display*
};

// Polls `condition` until it holds or `limit` runs out.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = patience);

// `picture` scaled by `scale` (each dot a square), as a window shows it.
pc98::RgbImage scaled(const pc98::RgbImage& picture, std::uint32_t scale);

}  // namespace lumo3d::tests::window
