#include "pc98/display/display_picture.hpp"

#include <algorithm>

namespace lumo3d::pc98 {

namespace {

constexpr std::uint8_t to_8_bits(std::uint8_t level) {
    return static_cast<std::uint8_t>(level * 17);
}

// One VRAM row of the displayed bank onto raster `raster`.
void draw_row(const Display& display, const Rgb (&colours)[16], std::uint32_t row_offset, std::uint32_t raster,
              RgbImage& image) {
    const GraphicsMemory& vram = display.graphics();
    const std::uint8_t bank = display.gdc().state().display_bank;
    const bool fourth_plane = display.modes().sixteen_colours();
    for (std::uint32_t column = 0; column < GraphicsMemory::row_bytes; ++column) {
        const std::uint32_t offset = (row_offset + column) & (GraphicsMemory::plane_bytes - 1);
        const std::uint8_t b = vram.plane(bank, 0)[offset];
        const std::uint8_t r = vram.plane(bank, 1)[offset];
        const std::uint8_t g = vram.plane(bank, 2)[offset];
        const std::uint8_t e = fourth_plane ? vram.plane(bank, 3)[offset] : 0;
        for (std::uint32_t dot = 0; dot < 8; ++dot) {
            const std::uint32_t bit = 7 - dot;
            const std::uint8_t code = static_cast<std::uint8_t>(((b >> bit) & 1) | ((r >> bit) & 1) << 1 |
                                                                ((g >> bit) & 1) << 2 | ((e >> bit) & 1) << 3);
            image.set(column * 8 + dot, raster, colours[code]);
        }
    }
}

}  // namespace

Rgb palette_colour(const Display& display, std::uint8_t code) {
    const ColourLevels levels = display.palette().levels(code);
    return Rgb{to_8_bits(levels.red), to_8_bits(levels.green), to_8_bits(levels.blue)};
}

RgbImage render_displayed_page(const Display& display) {
    RgbImage image(screen_width, screen_rasters);
    const GraphicsDisplay::State& gdc = display.gdc().state();
    if (!gdc.shown) {
        return image;
    }
    Rgb colours[16];
    for (std::uint8_t code = 0; code < 16; ++code) {
        colours[code] = palette_colour(display, code);
    }
    if (gdc.area.rows == screen_rasters) {
        for (std::uint32_t row = 0; row < screen_rasters; ++row) {
            draw_row(display, colours, gdc.area.start_byte + row * GraphicsMemory::row_bytes, row, image);
        }
        return image;
    }
    const bool repeat = !display.modes().hide_odd_rasters();
    for (std::uint32_t row = 0; row < gdc.area.rows; ++row) {
        draw_row(display, colours, gdc.area.start_byte + row * GraphicsMemory::row_bytes, 2 * row, image);
        if (repeat) {
            std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(2 * row * screen_width * 3),
                        screen_width * 3,
                        image.pixels.begin() + static_cast<std::ptrdiff_t>((2 * row + 1) * screen_width * 3));
        }
    }
    return image;
}

}  // namespace lumo3d::pc98
