#include "display/set_clip_window.hpp"

#include "display/plane_coordinates.hpp"
#include "fixmath/fixed_point.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

namespace {

std::int16_t halve_truncating(std::int16_t v) {
    return narrow16(divide_truncating(v, 2));
}

}  // namespace

void set_clip_window(Platform& p, std::int16_t x_a, std::int16_t y_a, std::int16_t x_b, std::int16_t y_b) {
    ClipWindow& c = p.state().clip;
    put_in_order(x_a, x_b);
    put_in_order(y_a, y_b);
    c.window_left = x_a;
    c.window_right = x_b;
    c.window_top = y_a;
    c.window_bottom = y_b;

    if (x_a < c.screen_min_x) {
        x_a = c.screen_min_x;
    }
    if (x_b > c.screen_max_x) {
        x_b = c.screen_max_x;
    }
    if (y_a < c.screen_min_y) {
        y_a = c.screen_min_y;
    }
    if (y_b > c.screen_max_y) {
        y_b = c.screen_max_y;
    }
    c.clip_left = x_a;
    c.clip_top = y_a;
    c.clip_right = x_b;
    c.clip_bottom = y_b;

    const std::int16_t w = add16(sub16(c.window_right, c.window_left), 1);
    const std::int16_t h = add16(sub16(c.window_bottom, c.window_top), 1);
    c.rel_min_x = halve_truncating(sub16(0, w));
    c.rel_min_y = add16(halve_truncating(sub16(0, h)), 1);
    c.rel_max_x = sub16(halve_truncating(w), 1);
}

}  // namespace lumo3d
