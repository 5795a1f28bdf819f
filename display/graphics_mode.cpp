#include "display/graphics_mode.hpp"

#include "display/clear_planes.hpp"
#include "display/display_ports.hpp"
#include "display/pages_and_palette.hpp"
#include "display/set_clip_window.hpp"
#include "display/tiles.hpp"
#include "generated/lumo3d_messages.hpp"
#include "resident/console_output.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

namespace {

constexpr std::uint8_t crt_bios = 0x18;
constexpr std::uint8_t bios_start_graphics = 0x40;
constexpr std::uint8_t bios_stop_graphics = 0x41;
constexpr std::uint8_t bios_set_graphics_area = 0x42;
constexpr std::uint16_t area_colour_200_lines_lower = 0x8000;  // CH = 80h, CL = 0

constexpr std::uint8_t sixteen_colours = 0x01;
constexpr std::uint8_t show_odd_rasters = 0x08;

constexpr std::int16_t screen_right = 639;
constexpr std::int16_t screen_bottom = 399;

}  // namespace

void start_graphics(Platform& p) {
    build_complement_tiles(p);
    print(p, messages::cursor_hidden);
    print(p, messages::function_keys_hidden);
    print(p, messages::text_screen_cleared);

    p.out8(display_port::colour_mode, sixteen_colours);
    Registers r;
    r.set_ah(bios_set_graphics_area);
    r.cx = area_colour_200_lines_lower;
    p.int86(crt_bios, r);
    p.out8(display_port::mode_flip_flop, show_odd_rasters);
    r.set_ah(bios_start_graphics);
    p.int86(crt_bios, r);

    set_draw_page(p, 0);
    set_display_page(p, 0);
    clear_planes(p);

    ClipWindow& clip = p.state().clip;
    clip.screen_min_x = 0;
    clip.screen_min_y = 0;
    clip.screen_max_x = screen_right;
    clip.screen_max_y = screen_bottom;
    set_clip_window(p, 0, 0, screen_right, screen_bottom);
}

void stop_graphics(Platform& p) {
    print(p, messages::cursor_shown);
    print(p, messages::function_keys_shown);
    Registers r;
    r.set_ah(bios_stop_graphics);
    p.int86(crt_bios, r);
}

}  // namespace lumo3d
