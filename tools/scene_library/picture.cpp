/*
 * Turns RGB dots or colour codes into PNG and GIF bytes held in memory. Codes become RGB through
 * to_rgb, and both encoders take their input through to_image, which refuses a buffer whose length
 * does not fit its size. A GIF has a fixed order of calls: construct, add frames, finish once; the
 * Writer on the heap carries its state between them.
 */
#include "tools/scene_library/picture.hpp"

#include <string>

#include "pc98/display/rgb_image.hpp"
#include "tools/gif_writer.hpp"
#include "tools/png_image.hpp"
#include "tools/scene_library/scene_errors.hpp"

namespace lumo3d::scenes {

namespace {

pc98::RgbImage to_image(const Picture& picture) {
    if (picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3) {
        throw Error("a picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                    " dots needs " + std::to_string(std::size_t{picture.width} * picture.height * 3) +
                    " bytes of RGB, not " + std::to_string(picture.rgb.size()));
    }
    pc98::RgbImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.pixels = picture.rgb;
    return image;
}

}  // namespace

// Unchecked: x must be below width, y below height, and rgb of full size. In a picture 640 dots
// wide, dot (2, 1) starts at byte (1 * 640 + 2) * 3 = 1926.
Colour Picture::at(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* dot = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    return Colour{dot[0], dot[1], dot[2]};
}

Picture PalettePicture::to_rgb() const {
    Picture picture{width, height, std::vector<std::uint8_t>(codes.size() * 3)};
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // Only the low four bits count, so a code of 17 reads entry 1 and none can index past the
        // 16 entries.
        const Colour& c = palette[codes[i] & 0x0F];
        picture.rgb[3 * i] = c.red;
        picture.rgb[3 * i + 1] = c.green;
        picture.rgb[3 * i + 2] = c.blue;
    }
    return picture;
}

std::vector<std::uint8_t> png_bytes(const Picture& picture) {
    const pc98::RgbImage image = to_image(picture);
    return with_scene_errors([&] { return tools::encode_png(image); });
}

struct GifAnimation::Writer {
    // gif writes into this vector, so it stays declared first: members are destroyed in reverse
    // order, and the writer goes before its buffer.
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<tools::GifWriter> gif;  // none after finish()
};

GifAnimation::GifAnimation(std::uint32_t width, std::uint32_t height, const Palette& palette, double frames_per_second)
    : m_writer(std::make_unique<Writer>()) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(frames_per_second > 0 && frames_per_second <= 100)) {
        throw Error("a GIF's frame rate must lie above 0 and at most 100 frames a second");
    }
    if (width == 0 || height == 0 || width > 65535 || height > 65535) {
        throw Error("a GIF is 1 to 65535 dots wide and high, not " + std::to_string(width) + " x " +
                    std::to_string(height));
    }
    std::vector<pc98::Rgb> colours;
    for (const Colour& c : palette) {
        colours.push_back(pc98::Rgb{c.red, c.green, c.blue});
    }
    colours.push_back(pc98::Rgb{0, 0, 0});  // stopped graphics, blank rasters
    m_writer->gif = with_scene_errors(
        [&] { return std::make_unique<tools::GifWriter>(m_writer->bytes, width, height, colours, frames_per_second); });
}

GifAnimation::~GifAnimation() = default;
GifAnimation::GifAnimation(GifAnimation&&) noexcept = default;
GifAnimation& GifAnimation::operator=(GifAnimation&&) noexcept = default;

void GifAnimation::add(const Picture& frame) {
    // m_writer is null once this object has been moved from, gif after finish().
    if (!m_writer || !m_writer->gif) {
        throw Error("the GIF is finished: it takes no more frames");
    }
    const pc98::RgbImage image = to_image(frame);
    with_scene_errors([&] { m_writer->gif->add_frame(image); });
}

std::vector<std::uint8_t> GifAnimation::finish() {
    if (!m_writer || !m_writer->gif) {
        throw Error("the GIF is finished already");
    }
    // close() must come before the bytes are taken, since it completes the file in them.
    with_scene_errors([&] { m_writer->gif->close(); });
    m_writer->gif.reset();
    return std::move(m_writer->bytes);
}

}  // namespace lumo3d::scenes
