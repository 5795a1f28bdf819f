#include "tools/screen_recording.hpp"

#include <algorithm>
#include <vector>

#include "pc98/machine_clock.hpp"

namespace lumo3d::tools {

namespace {

constexpr std::int64_t shortest_delay = 2;
constexpr std::uint64_t nanoseconds_per_hundredth = 10'000'000;

}  // namespace

// Black is what the screen shows without graphics; a frame of other colours brings its own.
ScreenRecording::ScreenRecording(const std::string& path)
    : m_gif(path, 640, 400, std::vector<pc98::Rgb>{pc98::Rgb{0, 0, 0}}) {}

int ScreenRecording::delay(std::uint64_t refreshes, std::int64_t written) {
    // The end of the frame in hundredths, rounded to the nearest.
    const std::uint64_t end =
        (refreshes * pc98::machine_time::refresh_period + nanoseconds_per_hundredth / 2) / nanoseconds_per_hundredth;
    return static_cast<int>(std::max(shortest_delay, static_cast<std::int64_t>(end) - written));
}

void ScreenRecording::add(std::uint64_t refresh, const pc98::RgbImage& picture) {
    if (m_pending && *m_pending == picture) {
        return;
    }
    if (m_pending) {
        write_pending(refresh);
    } else {
        m_first = refresh;
    }
    m_pending = picture;
    m_pending_at = refresh;
}

void ScreenRecording::write_pending(std::uint64_t until) {
    const int hundredths = delay(until - m_first, m_written);
    m_gif.add_frame(*m_pending, hundredths);
    m_written += hundredths;
    ++m_frames;
}

void ScreenRecording::finish(std::uint64_t refresh) {
    if (m_pending) {
        write_pending(std::max(refresh, m_pending_at + 1));
        m_pending.reset();
    }
    m_gif.close();
}

}  // namespace lumo3d::tools
