#pragma once
// Animated GIF files (giflib): pictures of at most 16 colours (the monitor's palette), each frame
// whole, looping for ever. Frame delays are whole hundredths of a second, spread so that their
// sum follows the frame rate exactly (15 frames a second: 7, 6, 7, 7, 6, 7, ...). After the first
// frame, each frame writes only the rectangle in which it differs from the one before. The file
// goes to a path, or into bytes in memory.

#include <memory>
#include <string>
#include <vector>

#include "pc98/display/rgb_image.hpp"

namespace lumo3d::tools {

class GifWriter {
public:
    // `colours`: the colours the pictures use (at most 256); a pixel of any other colour is
    // written as the nearest one. Throws std::runtime_error when the file cannot be written.
    GifWriter(const std::string& path, std::uint32_t width, std::uint32_t height, std::vector<pc98::Rgb> colours,
              double frames_per_second);
    // The same, appending the file's bytes to `bytes`, which must outlive the writer.
    GifWriter(std::vector<std::uint8_t>& bytes, std::uint32_t width, std::uint32_t height,
              std::vector<pc98::Rgb> colours, double frames_per_second);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    void add_frame(const pc98::RgbImage& picture);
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
    std::vector<std::uint8_t> m_previous;  // the colour indexes of the frame before
};

}  // namespace lumo3d::tools
