#include "tools/window/dos_window.hpp"

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "pc98/machine_fault.hpp"
#include "tools/printable_text.hpp"
#include "tools/refresh_loop.hpp"
#include "tools/refresh_pace.hpp"
#include "tools/window/pc98_keys.hpp"
#include "tools/window/screenshot_file.hpp"
#include "tools/window/sdl_window.hpp"
#include "tools/window/text_screen.hpp"
#include "tools/window/window_overlay.hpp"

namespace lumo3d::tools::window {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* command_name = "lumo3d dos";
// A Ctrl-C's exit status, as a shell gives it for a program that SIGINT ended.
constexpr int stopped_by_user = 128 + 2;
// How long a message (a screenshot written) stays over the picture.
constexpr std::chrono::seconds message_time{3};

class DosWindow final : public DosWatcher {
public:
    explicit DosWindow(const DosOptions& options) : m_options(options) {}

    void watch(pc98::Machine& machine, RefreshLoop& loop) override {
        m_machine = &machine;
        m_loop = &loop;
        m_window.emplace(std::string(command_name), m_options.scale);
        // A program waiting for a key lets refreshes go on until the window types one.
        loop.set_key_wait([](pc98::Keyboard::KeyRequest) {});
    }

    void line_started(const std::string& line) override {
        m_window->set_title(std::string(command_name) + " - A>" + printable(line));
    }

    // The refresh is shown at its time. A key typed cuts the wait short: the program gets it at
    // once, and its answer is shown at the time this refresh was due (RefreshPace::cut_short), a
    // refresh sooner; a wait that stands in for one cut short is not cut again, so that keys
    // held down never run the machine more than twice as fast as the PC-98.
    void refreshed(const Refresh& refresh) override {
        const bool may_cut_short = !m_cut_short;
        m_cut_short = false;
        m_window->events_until(m_pace.due(refresh.number(), Clock::now()), [&](const WindowEvent& event) {
            const bool typed = handle(event, refresh);
            m_cut_short = m_cut_short || (typed && may_cut_short);
            return !m_cut_short && !m_loop->stop_requested();
        });
        if (m_loop->stop_requested()) {
            return;
        }
        if (m_cut_short) {
            m_pace.cut_short();
        }
        show(refresh);
        if (m_options.frames && ++m_refreshes >= *m_options.frames) {
            m_frames_shown = true;
            m_loop->request_stop();
        }
    }

    void console(std::span<const std::uint8_t> bytes) override { m_text.write(bytes); }

    // The screen now: what the next refresh would show, the same as the last shown after a stop.
    pc98::RgbImage screen(RefreshLoop& loop) override {
        if (loop.stop_requested() && m_shown) {
            return *m_shown;
        }
        return m_machine->display().gdc().state().shown ? loop.picture() : m_text.picture();
    }

    int stopped_status() const override { return m_frames_shown ? 0 : stopped_by_user; }

private:
    // Whether a key was typed to the machine. Closing the window stops the machine.
    bool handle(const WindowEvent& event, const Refresh& refresh) {
        switch (event.kind) {
            case WindowEvent::Kind::quit:
                m_loop->request_stop();
                return false;
            case WindowEvent::Kind::redraw:
                m_redraw = true;
                return false;
            case WindowEvent::Kind::key:
                if (event.key == HostKey::f12) {
                    take_screenshot(refresh.number());
                    return false;
                }
                break;
            default:
                break;
        }
        const std::vector<pc98::Key> keys = pc98_keys(event);
        for (const pc98::Key& key : keys) {
            refresh.machine().keyboard().type(key);
        }
        return !keys.empty();
    }

    void show(const Refresh& refresh) {
        const bool graphics = refresh.graphics_shown();
        bool changed = m_redraw || !m_shown || graphics != m_graphics;
        if (graphics && (refresh.changed() || changed)) {
            m_shown = refresh.picture();
            changed = true;
        } else if (!graphics && (m_text.changed() || changed)) {
            m_shown = m_text.picture();
            changed = true;
        }
        m_graphics = graphics;
        const bool message_now = !m_message.empty() && Clock::now() < m_message_until;
        if (changed || message_now != m_message_shown) {
            pc98::RgbImage picture = *m_shown;
            if (message_now) {
                draw_message_lines(picture, {m_message});
            }
            m_window->show(picture);
            m_message_shown = message_now;
            m_redraw = false;
        }
    }

    // F12: the screen as the window shows it, lumo3d-dos-NNNN.png in the working folder for
    // refresh NNNN of the run.
    void take_screenshot(std::uint64_t refresh) {
        if (!m_shown) {
            return;
        }
        const std::filesystem::path file = screenshot_name(".", "lumo3d-dos", refresh);
        try {
            write_picture(file, *m_shown);
            m_message = "wrote " + file.filename().string();
            std::cerr << command_name << ": wrote " << file.filename().string() << std::endl;
        } catch (const std::exception& error) {
            m_message = printable(error.what());
            std::cerr << command_name << ": " << m_message << std::endl;
        }
        m_message_until = Clock::now() + message_time;
    }

    const DosOptions& m_options;
    pc98::Machine* m_machine = nullptr;
    RefreshLoop* m_loop = nullptr;
    std::optional<Window> m_window;
    RefreshPace m_pace;
    bool m_cut_short = false;  // the last refresh's wait was cut short by a key
    TextScreen m_text;
    std::optional<pc98::RgbImage> m_shown;  // what the window shows, without the message over it
    bool m_graphics = false;
    bool m_redraw = false;
    std::uint64_t m_refreshes = 0;
    bool m_frames_shown = false;
    std::string m_message;
    Clock::time_point m_message_until{};
    bool m_message_shown = false;
};

}  // namespace

int run_dos_window(const DosOptions& options) {
    DosWindow window(options);
    return run_dos(options, &window);
}

}  // namespace lumo3d::tools::window
