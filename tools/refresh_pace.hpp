#pragma once
// The wall clock's pace for a live front end on the refresh loop (tools/refresh_loop.hpp): when
// each refresh of the machine is due on the host, so that a window shows the machine's 56.4
// refreshes a second (pc98/machine_clock.hpp) as they would come on the PC-98, and the vertical
// sync a program waits for follows the window's pictures.
//
// The front end asks due() at each refresh it shows and returns from its viewer then. Refreshes
// follow each other a refresh period apart from the first one asked for. The pace starts again
// from the refresh asked for, due at once, when the refreshes do not follow each other (the front
// end let some pass unshown, or watches another machine now) and when the host has fallen behind
// by more than a few refreshes: a refresh a little late is made up by the next ones, a host that
// cannot keep up shows the machine as fast as it can and never hurries later to catch up.

#include <chrono>
#include <cstdint>
#include <optional>

namespace lumo3d::tools {

class RefreshPace {
public:
    using Clock = std::chrono::steady_clock;
    // How far behind its time a refresh may be before the pace starts again.
    static constexpr std::uint64_t refreshes_behind = 4;

    // When refresh `refresh` is due, asked at `now` (a time already past: at once).
    Clock::time_point due(std::uint64_t refresh, Clock::time_point now);
    // The front end stopped waiting for the refresh asked for last before it was due (a key came
    // that changes the picture, and the machine draws it anew): the next refresh asked for takes
    // its place, due when it was, and the pace goes on from there.
    void cut_short() { m_cut_short = m_last.has_value(); }

private:
    std::optional<std::uint64_t> m_last;  // the refresh asked for last
    std::uint64_t m_first = 0;            // the refresh the pace started from
    Clock::time_point m_started{};        // and when it was due
    bool m_cut_short = false;
};

}  // namespace lumo3d::tools
