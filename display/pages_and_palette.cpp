#include "display/pages_and_palette.hpp"

#include "display/display_ports.hpp"

namespace lumo3d {

namespace {
std::uint8_t low_byte(std::uint16_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
}
}  // namespace

void set_draw_page(Platform& p, std::uint16_t page) {
    p.out8(display_port::draw_page, low_byte(page));
}

void set_display_page(Platform& p, std::uint16_t page) {
    p.out8(display_port::display_page, low_byte(page));
}

void set_palette_entry(Platform& p, std::uint16_t number, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    p.out8(display_port::palette_number, low_byte(number));
    p.out8(display_port::palette_green, low_byte(green));
    p.out8(display_port::palette_red, low_byte(red));
    p.out8(display_port::palette_blue, low_byte(blue));
}

}  // namespace lumo3d
