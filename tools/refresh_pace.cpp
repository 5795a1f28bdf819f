#include "tools/refresh_pace.hpp"

#include "pc98/machine_clock.hpp"

namespace lumo3d::tools {

namespace {

constexpr std::chrono::nanoseconds period{pc98::machine_time::refresh_period};

}  // namespace

RefreshPace::Clock::time_point RefreshPace::due(std::uint64_t refresh, Clock::time_point now) {
    if (m_cut_short && refresh > *m_last) {
        m_first += refresh - *m_last;  // the pace counts this one as the one cut short
        m_last = refresh - 1;
    }
    m_cut_short = false;
    const bool follows = m_last && refresh == *m_last + 1;
    m_last = refresh;
    if (follows) {
        const auto at = m_started + std::chrono::duration_cast<Clock::duration>(
                                        period * static_cast<std::int64_t>(refresh - m_first));
        if (now <=
            at + std::chrono::duration_cast<Clock::duration>(period * static_cast<std::int64_t>(refreshes_behind))) {
            return at;
        }
    }
    m_first = refresh;
    m_started = now;
    return now;
}

}  // namespace lumo3d::tools
