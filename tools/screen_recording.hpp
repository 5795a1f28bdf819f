#pragma once
// The screen of a machine as an animated GIF, refresh by refresh (`lumo3d dos --record`): a frame
// for each refresh in which the picture changed, shown until the next change. The delays come
// from the refreshes between, 56.4 a second (pc98/machine_clock.hpp), in the GIF's hundredths of
// a second: each frame ends as near its true time as whole hundredths allow, and lasts two at
// least, since browsers show a delay of one (or none) as ten.

#include <cstdint>
#include <optional>
#include <string>

#include "pc98/display/rgb_image.hpp"
#include "tools/gif_writer.hpp"

namespace lumo3d::tools {

class ScreenRecording {
public:
    // Throws std::runtime_error when the file cannot be written.
    explicit ScreenRecording(const std::string& path);

    // What the monitor showed at refresh `refresh` (refreshes come in order).
    void add(std::uint64_t refresh, const pc98::RgbImage& picture);
    // The run ended at refresh `refresh`: the last frame lasts until then, a refresh at least.
    // Writes the end of the file; throws std::runtime_error on failure.
    void finish(std::uint64_t refresh);

    std::size_t frames() const { return m_frames; }

    // The delay of a frame that ends `refreshes` after the first frame began, when `written`
    // hundredths are written before it.
    static int delay(std::uint64_t refreshes, std::int64_t written);

private:
    void write_pending(std::uint64_t until);

    GifWriter m_gif;
    std::optional<pc98::RgbImage> m_pending;  // the frame shown now, written once it ends
    std::uint64_t m_first = 0;                // the refresh of the first frame
    std::uint64_t m_pending_at = 0;           // the refresh of the frame shown now
    std::int64_t m_written = 0;               // hundredths of the frames written
    std::size_t m_frames = 0;
};

}  // namespace lumo3d::tools
