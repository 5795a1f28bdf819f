#pragma once
// Animated GIF files (giflib): pictures of the monitor's few colours, looping for ever. Frame
// delays are whole hundredths of a second: given with each frame, or spread so that their sum
// follows a frame rate exactly (15 frames a second: 7, 6, 7, 7, 6, 7, ...). After the first
// frame, each frame writes only the rectangle in which it differs from the one before. The
// colours given at the start are the file's; a frame with others (a program that changes its
// palette) carries a colour table of its own. The file goes to a path, or into bytes in memory.

#include <memory>
#include <string>
#include <vector>

#include "pc98/display/rgb_image.hpp"

namespace lumo3d::tools {

class GifWriter {
public:
    // `colours`: the colours the pictures are expected to use (at most 256). A frame whose
    // changed rectangle holds up to 256 colours is written exactly, one with more in the nearest
    // of `colours`. Throws std::runtime_error when the file cannot be written.
    GifWriter(const std::string& path, std::uint32_t width, std::uint32_t height, std::vector<pc98::Rgb> colours,
              double frames_per_second = 0);
    // The same, appending the file's bytes to `bytes`, which must outlive the writer.
    GifWriter(std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t height,
              std::vector<pc98::Rgb> colours, double frames_per_second = 0);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // The next frame, shown for the frame rate's share of time.
    void add_frame(const pc98::RgbImage& picture);
    // The next frame, shown for `hundredths` of a second.
    void add_frame(const pc98::RgbImage& picture, int hundredths);
    // Writes the end of the file; throws std::runtime_error on failure.
    void close();

private:
    struct File;
    GifWriter(std::uint32_t width, std::uint32_t height, std::vector<pc98::Rgb> colours, double frames_per_second);
    void start();

    std::unique_ptr<File> m_file;
    std::uint32_t m_width, m_height;
    std::vector<pc98::Rgb> m_colours;
    double m_fps;
    long m_frames = 0;
    std::vector<pc98::Rgb> m_previous;  // the frame before
};

}  // namespace lumo3d::tools
