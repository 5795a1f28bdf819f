#pragma once
// Pictures of the scene library: the screen or the frame buffer as 8-bit RGB dots or as the
// colour codes 0..15 of the palette, and their PNG and animated GIF files as bytes in memory
// (for a program that writes them itself, sends them or shows them on a page). The bytes carry
// no time or text: the same picture always gives the same file.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumo3d::scenes {

// A colour as the monitor shows it: the palette's 4-bit levels times 17, so 0 to 255.
struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Colour&) const = default;
};

// The colours of codes 0 to 15; code 0 is the background (the cleared frame).
using Palette = std::array<Colour, 16>;

// Dots from the top left, row by row, three bytes a dot (red, green, blue).
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;

    Colour at(std::uint32_t x, std::uint32_t y) const;
    bool operator==(const Picture&) const = default;
};

// Dots from the top left, row by row, one colour code (0 to 15) a dot, with the palette that
// shows them.
struct PalettePicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> codes;
    Palette palette{};

    Picture to_rgb() const;
    bool operator==(const PalettePicture&) const = default;
};

// The picture as a PNG file (8-bit RGB). Throws scenes::Error when the dots do not match the size.
std::vector<std::uint8_t> png_bytes(const Picture& picture);

// An animated GIF in memory, frame by frame: every frame whole, looping for ever, the delays
// following `frames_per_second` exactly (in hundredths of a second, spread evenly). Its colour
// table is the palette and black (what stopped graphics show); a dot of another colour is
// written as the nearest of them.
class GifAnimation {
public:
    // Throws scenes::Error for a rate outside (0, 100] or an empty size.
    GifAnimation(std::uint32_t width, std::uint32_t height, const Palette& palette, double frames_per_second);
    ~GifAnimation();
    GifAnimation(GifAnimation&&) noexcept;
    GifAnimation& operator=(GifAnimation&&) noexcept;

    // Throws scenes::Error for a picture of another size, or after finish().
    void add(const Picture& frame);
    // The file's bytes; the animation takes no more frames after it.
    std::vector<std::uint8_t> finish();

private:
    struct Writer;
    std::unique_ptr<Writer> m_writer;
};

}  // namespace lumo3d::scenes
