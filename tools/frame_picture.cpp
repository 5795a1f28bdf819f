#include "tools/frame_picture.hpp"

#include <vector>

#include "pc98/display/display_picture.hpp"

namespace lumo3d::tools {

pc98::RgbImage render_frame_buffer(const pc98::Memory& memory, pc98::FarPtr frame, const pc98::Display& display) {
    pc98::Rgb colours[16];
    for (std::uint8_t code = 0; code < 16; ++code) {
        colours[code] = pc98::palette_colour(display, code);
    }
    std::vector<std::uint8_t> bytes(frame_picture_width / 2 * frame_picture_height);
    memory.read_block(frame, bytes);
    pc98::RgbImage image(frame_picture_width, frame_picture_height);
    for (std::uint32_t y = 0; y < frame_picture_height; ++y) {
        for (std::uint32_t x = 0; x < frame_picture_width / 2; ++x) {
            const std::uint8_t byte = bytes[y * (frame_picture_width / 2) + x];
            image.set(2 * x, y, colours[byte & 0x0F]);
            image.set(2 * x + 1, y, colours[byte >> 4]);
        }
    }
    return image;
}

}  // namespace lumo3d::tools
