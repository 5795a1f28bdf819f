#pragma once
// The refresh loop: a machine watched one display refresh at a time. Every front end that shows
// the machine stands on it (`lumo3d render`, `dos --screenshot` and `--record`, the window of
// `view` and `dos --window`, the web page); none of them steps the machine its own way.
//
// How a front end uses it:
//
//   tools::RefreshLoop loop(machine, [&](const tools::Refresh& refresh) {
//       show(refresh.picture());          // or refresh.graphics_shown() == false: the text
//   });                                   // screen, from refresh.machine().console()
//   machine.dos().run_command("DEMO");    // refreshes come while the program runs
//
// - The viewer is called at every refresh of the machine's display, 56.4 a second of machine
//   time (pc98/machine_clock.hpp), when the refresh's picture is whole: refresh.number() counts
//   from 0 at power-on, refresh.picture() is what the monitor shows then, 640 x 400, as
//   `png display` draws it (the displayed page through the palette; made when first asked
//   for, and not made again while nothing it shows has changed: changed() tells).
//   The viewer may look at the machine, type keys (machine().keyboard().type) and call
//   request_stop(); it must not run code on the machine.
// - While a program runs (Dos::run_command), refreshes come as it spends machine time. A host
//   that drives the machine itself (a scene's frames drawn by service calls) calls
//   wait_for_refresh() to let time pass to the next refresh, as a program waits for the retrace.
// - request_stop() (from the viewer, a key wait or a signal handler) makes the machine stop at
//   its next refresh or key wait by throwing pc98::MachineStop through whatever runs, as a
//   Ctrl-C would; the front end catches it around the run.
// - Keys: set_key_wait(wait) is asked whenever a program asks for a key and none waits
//   (pc98::Keyboard::KeyWait). A live front end passes a wait that types nothing: a program
//   that waits for a key then lets refreshes go on until the viewer types one. Without a key
//   wait, a program that waits for a key no one typed ahead is a machine fault: none can come.
// - Pace: the machine runs as fast as the host can. A live front end makes the retrace follow
//   its own window's refresh by returning from the viewer once the window has shown the
//   picture (at the window's vertical sync): one machine refresh per window refresh. A window
//   without a vertical sync of its own waits for the time tools/refresh_pace.hpp gives.
//
// The loop listens from its construction to its end; one loop per machine at a time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "pc98/display/rgb_image.hpp"
#include "pc98/keyboard.hpp"
#include "pc98/machine.hpp"

namespace lumo3d::tools {

class RefreshLoop;

// One refresh of the machine's display, as the viewer sees it.
class Refresh {
public:
    std::uint64_t number() const { return m_number; }
    pc98::Machine& machine() const { return m_machine; }
    // Whether the graphics screen is on; when it is off, the monitor shows the text screen alone.
    bool graphics_shown() const;
    // What the monitor shows of the graphics, 640 x 400 (black while graphics are off).
    const pc98::RgbImage& picture() const;
    // Whether anything the picture is made of changed since the last refresh whose picture or
    // change was asked for (the refresh before, for a viewer that asks at each).
    bool changed() const;

private:
    friend class RefreshLoop;
    Refresh(RefreshLoop& loop, pc98::Machine& machine, std::uint64_t number)
        : m_loop(loop), m_machine(machine), m_number(number) {}
    RefreshLoop& m_loop;
    pc98::Machine& m_machine;
    std::uint64_t m_number;
};

class RefreshLoop {
public:
    using Viewer = std::function<void(const Refresh&)>;

    RefreshLoop(pc98::Machine& machine, Viewer viewer);
    ~RefreshLoop();
    RefreshLoop(const RefreshLoop&) = delete;
    RefreshLoop& operator=(const RefreshLoop&) = delete;

    void set_key_wait(pc98::Keyboard::KeyWait wait);
    // Lets machine time pass to the next refresh, which the viewer sees before this returns.
    void wait_for_refresh();
    // Safe from a signal handler: only an atomic flag is set.
    void request_stop() { m_stop_requested.store(true); }
    bool stop_requested() const { return m_stop_requested.load(); }

    // The picture of the display now, made as the viewer's are (for a screenshot between refreshes).
    const pc98::RgbImage& picture();

private:
    friend class Refresh;
    struct Inputs;
    void refreshed(std::uint64_t number);
    void stop_if_requested() const;
    bool inputs_changed();
    bool changed_at(std::uint64_t refresh);
    const pc98::RgbImage& picture_of_inputs();

    pc98::Machine& m_machine;
    Viewer m_viewer;
    pc98::Keyboard::KeyWait m_key_wait;
    std::atomic<bool> m_stop_requested{false};
    std::unique_ptr<Inputs> m_inputs;          // what the last picture was made of
    std::optional<pc98::RgbImage> m_picture;   // made from m_inputs, when asked for
    std::optional<std::uint64_t> m_looked_at;  // the refresh whose inputs were last looked at
    bool m_changed = false;                    // what was found then
};

}  // namespace lumo3d::tools
