#include "pc98/machine_clock.hpp"

#include <utility>

namespace lumo3d::pc98 {

namespace {

// When the picture of refresh `n` is whole: the start of its vertical sync.
constexpr machine_time::Nanoseconds picture_time(std::uint64_t n) {
    return n * machine_time::refresh_period + machine_time::sync_start;
}

}  // namespace

bool MachineClock::in_vertical_sync() const {
    const Nanoseconds into = m_state.now % machine_time::refresh_period;
    return into >= machine_time::sync_start && into < machine_time::sync_end;
}

std::uint64_t MachineClock::refreshes() const {
    if (m_state.now < machine_time::sync_start) {
        return 0;
    }
    return (m_state.now - machine_time::sync_start) / machine_time::refresh_period + 1;
}

void MachineClock::pass_to_next_refresh() {
    advance(picture_time(refreshes()) - m_state.now);
}

void MachineClock::set_refresh_listener(RefreshListener listener) {
    m_listener = std::move(listener);
    m_next_told = refreshes();
}

void MachineClock::restore(const State& state) {
    m_state = state;
    m_next_told = refreshes();
}

// Each refresh whose picture became whole is told once, in order. Time that passes while the
// listener runs (it should not make any) is told after it returns.
void MachineClock::advance(Nanoseconds time) {
    m_state.now += time;
    if (!m_listener || m_telling) {
        return;
    }
    while (m_listener && m_state.now >= picture_time(m_next_told)) {
        const std::uint64_t refresh = m_next_told++;
        struct Telling {
            bool& flag;
            explicit Telling(bool& f) : flag(f) { flag = true; }
            ~Telling() { flag = false; }
            Telling(const Telling&) = delete;
            Telling& operator=(const Telling&) = delete;
        } telling(m_telling);
        const RefreshListener listener = m_listener;  // it may replace itself
        listener(refresh);
    }
}

}  // namespace lumo3d::pc98
