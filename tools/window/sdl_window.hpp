#pragma once
// A window on the machine's screen, with SDL2: the 640 x 400 picture scaled by a whole factor to
// fit the window (the aspect kept, black around it), a title, and the keyboard and mouse as
// plain events. The one place that holds SDL's state: SDL starts with the window and stops
// with it, so no window is left behind however the command ends.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "pc98/display/rgb_image.hpp"

namespace lumo3d::tools::window {

// No display to open a window on, or SDL failing: the message says which.
class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The keys the window's commands tell apart; every other key is `other` (with its character,
// when it types one, in WindowEvent::text).
enum class HostKey : std::uint8_t {
    other,
    escape,
    enter,
    backspace,
    tab,
    space,
    up,
    down,
    left,
    right,
    home,
    delete_key,
    insert,
    page_up,
    page_down,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    plus,   // + or = (one key on most keyboards), and the keypad's
    minus,  // - and the keypad's
    period,
    letter,  // a to z: WindowEvent::letter
    digit,   // 0 to 9 on the main keys: WindowEvent::letter holds '0' to '9'
};

struct WindowEvent {
    enum class Kind : std::uint8_t {
        quit,
        key,
        text,
        drag,
        wheel,
        redraw
    };  // redraw: the window was uncovered or resized
    Kind kind = Kind::quit;
    HostKey key = HostKey::other;
    char letter = 0;  // of HostKey::letter (lower case) and HostKey::digit
    bool shift = false;
    bool control = false;
    std::string text;             // Kind::text: what a key typed, UTF-8
    std::int32_t dx = 0, dy = 0;  // Kind::drag: dots moved with the left button down, in the picture's dots
    std::int32_t notches = 0;     // Kind::wheel: away from the user is positive
};

class Window {
public:
    // `scale` 0: the largest whole factor up to 2 that the screen has room for. Throws
    // WindowError.
    Window(const std::string& title, std::uint32_t scale);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void set_title(const std::string& title);
    // Draws the picture (640 x 400, or any size) scaled into the window and shows it.
    void show(const pc98::RgbImage& picture);
    // The next event, waiting at most `milliseconds` for one (0: only what is there).
    std::optional<WindowEvent> next_event(std::uint32_t milliseconds);
    // Hands `handle` the events that come until `until`, and then those already there; it ends
    // sooner when `handle` returns false.
    void events_until(std::chrono::steady_clock::time_point until,
                      const std::function<bool(const WindowEvent&)>& handle);
    // The factor the picture is shown at now.
    std::uint32_t scale() const { return m_scale; }

private:
    struct Sdl;
    std::unique_ptr<Sdl> m_sdl;
    std::uint32_t m_scale = 1;
    std::uint32_t m_picture_width = 640;
    std::uint32_t m_picture_height = 400;
    std::int32_t m_drag_remainder_x = 0;
    std::int32_t m_drag_remainder_y = 0;
};

}  // namespace lumo3d::tools::window
