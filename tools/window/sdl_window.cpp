/*
 * Opens a window with SDL2, copies pictures into its surface at a whole-number scale and turns
 * SDL's events into WindowEvent values. The constructor looks for a display, sets the SDL hints
 * and the X error handler, and only then starts SDL, which reads them as it starts. show() stores
 * the scale it used in m_scale, and next_event() divides mouse motion by the same value, so a drag
 * follows the picture as last drawn. events_until() calls next_event() in a loop against a
 * deadline.
 */
#include "tools/window/sdl_window.hpp"

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lumo3d::tools::window {

// The pointer stays null until SDL_CreateWindow succeeds, so the destructor also serves a start
// that failed halfway. The window has to go before SDL_Quit ends the video system.
struct Window::Sdl {
    SDL_Window* window = nullptr;
    ~Sdl() {
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
    }
};

namespace {

// An X request about a window that went away while the window closes (SDL's own, at times)
// answers with an error; Xlib's default would end the process with status 1. SDL keeps the
// handler it finds when it starts and puts it back before it closes its connection, whose last
// answers come in then: so this one must be in place before SDL starts.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// SDL gives an empty string when no error is recorded; the fallback keeps a message from ending at
// its colon.
std::string sdl_error() {
    const char* error = SDL_GetError();
    return error != nullptr && *error != '\0' ? error : "unknown error";
}

// A scale other than 0 is taken as asked, whatever the screen's size. 0 chooses between 2 and 1,
// and gives 1 when the bounds of the first display cannot be read.
std::uint32_t fitting_scale(std::uint32_t wanted) {
    if (wanted != 0) {
        return wanted;
    }
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return 1;
    }
    // Room for the window's frame and title bar too.
    const auto fits = [&](std::uint32_t s) {
        // Scale 2 needs 1280 + 16 by 800 + 48 dots. A usable area of 1920 x 1040 has them; one of
        // 1366 x 728 is wide enough but has only 680 rows left, and gets 1.
        return static_cast<std::int64_t>(640 * s) <= usable.w - 16 &&
               static_cast<std::int64_t>(400 * s) <= usable.h - 48;
    };
    return fits(2) ? 2 : 1;
}

// Writes `letter` only for letters and digits, whose SDL key codes are their ASCII codes. The code
// names the key without its modifiers, so Shift+A still gives 'a', with the shift flag set by
// next_event().
HostKey host_key(SDL_Keycode key, char& letter) {
    if (key >= SDLK_a && key <= SDLK_z) {
        letter = static_cast<char>(key);
        return HostKey::letter;
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        letter = static_cast<char>(key);
        return HostKey::digit;
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        // Relies on f1 to f12 standing in a row in HostKey, as they do in SDL: F5 is four past F1
        // and gives HostKey::f5. A new enumerator between them would shift the keys after it.
        return static_cast<HostKey>(static_cast<int>(HostKey::f1) + (key - SDLK_F1));
    }
    switch (key) {
        case SDLK_ESCAPE:
            return HostKey::escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return HostKey::enter;
        case SDLK_BACKSPACE:
            return HostKey::backspace;
        case SDLK_TAB:
            return HostKey::tab;
        case SDLK_SPACE:
            return HostKey::space;
        case SDLK_UP:
            return HostKey::up;
        case SDLK_DOWN:
            return HostKey::down;
        case SDLK_LEFT:
            return HostKey::left;
        case SDLK_RIGHT:
            return HostKey::right;
        case SDLK_HOME:
            return HostKey::home;
        case SDLK_DELETE:
            return HostKey::delete_key;
        case SDLK_INSERT:
            return HostKey::insert;
        case SDLK_PAGEUP:
            return HostKey::page_up;
        case SDLK_PAGEDOWN:
            return HostKey::page_down;
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS:
            return HostKey::plus;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return HostKey::minus;
        case SDLK_PERIOD:
            return HostKey::period;
        default:
            return HostKey::other;
    }
}

// Without a display SDL would draw into memory nobody sees (its offscreen driver): that is no
// window, unless SDL_VIDEODRIVER asks for it.
bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace

Window::Window(const std::string& title, std::uint32_t scale) {
    if (!has_display()) {
        throw WindowError("cannot open a window: no display (DISPLAY is not set)");
    }
    // Only X11 when there is no Wayland display: else SDL tries Wayland too, whose library
    // prints a line of its own.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* asked_driver = std::getenv("SDL_VIDEODRIVER");
    // An empty variable counts as unset, as in has_display(). A driver named in SDL_VIDEODRIVER is
    // left to stand.
    if ((wayland == nullptr || *wayland == '\0') && (asked_driver == nullptr || *asked_driver == '\0')) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    // The window's surface in plain memory, put to the screen as it is: with a renderer behind
    // it SDL would make the window anew, and filter the picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Xlib keeps one error handler for the whole process, so this covers other X connections in it
    // too.
    XSetErrorHandler(ignore_x_error);
    // Made before SDL_Init so that a throw below still runs SDL_Quit: ~Window does not run when
    // the constructor throws, but the finished m_sdl member is destroyed.
    m_sdl = std::make_unique<Sdl>();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        throw WindowError("cannot open a window: " + sdl_error());
    }
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
    // SDL_Init can succeed on a driver that shows nothing, so its success alone does not prove
    // there is a screen. Such a driver is accepted only when SDL_VIDEODRIVER was set.
    if ((asked == nullptr || *asked == '\0') && (driver == "offscreen" || driver == "dummy")) {
        const char* display = std::getenv("DISPLAY");
        throw WindowError(std::string("cannot open a window: no display at DISPLAY=") +
                          (display != nullptr ? display : ""));
    }
    // Decides the window's first size only; show() works the scale out again from the surface for
    // each picture.
    m_scale = fitting_scale(scale);
    m_sdl->window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(640 * m_scale),
                         static_cast<int>(400 * m_scale), SDL_WINDOW_RESIZABLE);
    if (m_sdl->window == nullptr) {
        throw WindowError("cannot open a window: " + sdl_error());
    }
    // From this size up, a 640 x 400 picture fits at scale 1 without being cut.
    SDL_SetWindowMinimumSize(m_sdl->window, 640, 400);
}

Window::~Window() = default;

void Window::set_title(const std::string& title) {
    SDL_SetWindowTitle(m_sdl->window, title.c_str());
}

void Window::show(const pc98::RgbImage& picture) {
    // Fetched for each picture, since a resize makes the earlier surface invalid.
    SDL_Surface* surface = SDL_GetWindowSurface(m_sdl->window);
    // A picture without width or height would mean a division by zero in the scale below.
    if (surface == nullptr || picture.width == 0 || picture.height == 0) {
        throw WindowError("cannot draw into the window: " + sdl_error());
    }
    m_picture_width = picture.width;
    m_picture_height = picture.height;
    const auto width = static_cast<std::uint32_t>(surface->w);
    const auto height = static_cast<std::uint32_t>(surface->h);
    // A 1500 x 900 surface and a 640 x 400 picture give min(2, 2) = 2: 1280 x 800 shown, with 110
    // dots free on the left and 50 above. A surface smaller than the picture would give 0; the
    // scale is then held at 1 and shown_width and shown_height cut the picture at the right and
    // bottom.
    m_scale = std::max<std::uint32_t>(1, std::min(width / picture.width, height / picture.height));
    const std::uint32_t shown_width = std::min(width, picture.width * m_scale);
    const std::uint32_t shown_height = std::min(height, picture.height * m_scale);
    const std::uint32_t left = (width - shown_width) / 2;
    const std::uint32_t top = (height - shown_height) / 2;
    // Blackens the whole surface, so the borders keep nothing of a picture drawn at another scale.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        throw WindowError("cannot draw into the window: " + sdl_error());
    }
    const int bytes = surface->format->BytesPerPixel;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (std::uint32_t y = 0; y < picture.height && y * m_scale < shown_height; ++y) {
        std::uint8_t* row =
            pixels + static_cast<std::size_t>(top + y * m_scale) * static_cast<std::size_t>(surface->pitch);
        for (std::uint32_t x = 0; x < picture.width && x * m_scale < shown_width; ++x) {
            const pc98::Rgb c = picture.at(x, y);
            const Uint32 value = SDL_MapRGB(surface->format, c.red, c.green, c.blue);
            for (std::uint32_t k = 0; k < m_scale && x * m_scale + k < shown_width; ++k) {
                std::memcpy(row + static_cast<std::size_t>(left + x * m_scale + k) * static_cast<std::size_t>(bytes),
                            &value, static_cast<std::size_t>(bytes));
            }
        }
        // Each picture row is built once and copied into the m_scale - 1 surface rows below it.
        // The copy takes the full pitch, borders included, which are black in both rows; the test
        // against shown_height keeps it inside the surface.
        for (std::uint32_t k = 1; k < m_scale && y * m_scale + k < shown_height; ++k) {
            std::memcpy(row + static_cast<std::size_t>(k) * static_cast<std::size_t>(surface->pitch), row,
                        static_cast<std::size_t>(surface->pitch));
        }
    }
    // The lock has to be released before SDL puts the surface on the screen.
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    if (SDL_UpdateWindowSurface(m_sdl->window) != 0) {
        throw WindowError("cannot show the window: " + sdl_error());
    }
}

// Waits for the first event only. An event that means nothing to the caller is dropped and the
// loop goes on with milliseconds at 0, so nullopt can come back before the time is up;
// events_until() therefore checks the clock itself and calls again.
std::optional<WindowEvent> Window::next_event(std::uint32_t milliseconds) {
    SDL_Event event;
    for (;;) {
        const int got =
            milliseconds == 0 ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds));
        if (got == 0) {
            return std::nullopt;
        }
        WindowEvent e;
        switch (event.type) {
            case SDL_QUIT:
                e.kind = WindowEvent::Kind::quit;
                return e;
            case SDL_WINDOWEVENT:
                // Closing the last window makes SDL send SDL_QUIT as well, so a caller that goes
                // on after a quit can get a second one.
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    e.kind = WindowEvent::Kind::quit;
                    return e;
                }
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    e.kind = WindowEvent::Kind::redraw;
                    return e;
                }
                break;
            case SDL_KEYDOWN:
                // Repeats of a held key come through as further key events. A key that types a
                // character can also arrive as a text event, so a caller handling both kinds has
                // to choose one for it.
                e.kind = WindowEvent::Kind::key;
                e.key = host_key(event.key.keysym.sym, e.letter);
                e.shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
                e.control = (event.key.keysym.mod & KMOD_CTRL) != 0;
                return e;
            case SDL_TEXTINPUT:
                e.kind = WindowEvent::Kind::text;
                e.text = event.text.text;
                return e;
            case SDL_MOUSEMOTION:
                if ((event.motion.state & SDL_BUTTON_LMASK) != 0) {
                    // In the picture's dots: window dots divided by the scale, the rest kept.
                    m_drag_remainder_x += event.motion.xrel;
                    m_drag_remainder_y += event.motion.yrel;
                    const auto s = static_cast<std::int32_t>(m_scale);
                    e.kind = WindowEvent::Kind::drag;
                    // At scale 2 a motion of 3 gives dx 1 and keeps 1; a further motion of 1 makes
                    // 2, gives dx 1 and keeps 0. Division rounds towards zero, so leftward motion
                    // works alike with a negative remainder.
                    e.dx = m_drag_remainder_x / s;
                    e.dy = m_drag_remainder_y / s;
                    m_drag_remainder_x -= e.dx * s;
                    m_drag_remainder_y -= e.dy * s;
                    // Less than one picture dot is no event yet, but it stays in the remainder, so
                    // slow drags are not lost.
                    if (e.dx != 0 || e.dy != 0) {
                        return e;
                    }
                }
                break;
            case SDL_MOUSEWHEEL:
                e.kind = WindowEvent::Kind::wheel;
                // With the flipped direction SDL reports the opposite sign; turning it back keeps
                // "away from the user" positive.
                e.notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
                // A purely sideways scroll has y 0 and is dropped.
                if (e.notches != 0) {
                    return e;
                }
                break;
            default:
                break;
        }
        milliseconds = 0;
    }
}

void Window::events_until(std::chrono::steady_clock::time_point until,
                          const std::function<bool(const WindowEvent&)>& handle) {
    for (;;) {
        // When `until` has already passed, this loop ends at once, but the events waiting are
        // still handed over below.
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            break;
        }
        // Whole milliseconds, rounded up, so that the wait never ends before `until`.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        // `left` is above zero here, so the rounded time is at least 1 and next_event() waits
        // rather than polls.
        const std::optional<WindowEvent> event = next_event(static_cast<std::uint32_t>(milliseconds));
        if (event && !handle(*event)) {
            return;
        }
    }
    while (const std::optional<WindowEvent> event = next_event(0)) {
        if (!handle(*event)) {
            return;
        }
    }
}

}  // namespace lumo3d::tools::window
