#include "scene/outline_drawer.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/vector_types.hpp"
#include "raster/clipped_outline.hpp"
#include "raster/polygon_dispatch.hpp"
#include "resident/service_state.hpp"
#include "scene/model.hpp"
#include "scene/object_drawer.hpp"
#include "scene/outline_list.hpp"
#include "scene/scene_node.hpp"
#include "scene/work_buffers.hpp"

namespace lumo3d {

namespace {

// The clipper's inputs and outputs; the texture pairs play no part here.
namespace clip_scratch {
inline constexpr std::uint16_t out_a = 0;
inline constexpr std::uint16_t out_b = 4;
inline constexpr std::uint16_t uv = 8;  // both ends read the same pair
inline constexpr std::uint16_t out_uv_a = 12;
inline constexpr std::uint16_t out_uv_b = 16;
inline constexpr std::uint16_t size = 20;
}  // namespace clip_scratch

bool has_list(FarPtr list) {
    return !list.is_null() && !list.is_none();
}

}  // namespace

void set_outline_list(Platform& p, FarPtr list) {
    p.state().outline_list = list;
}

void record_outline(Platform& p, std::int16_t polygon_number) {
    const ServiceState& s = p.state();
    const Polygon polygon = Polygon::element(s.polygon_table, polygon_number);
    const std::int16_t last = polygon.last_vertex(p);
    if (last > max_last_vertex) {
        return;
    }
    const StackRecord frame(p, clip_scratch::size);
    const FarPtr at = frame.address();
    p.poke32(at + clip_scratch::uv, 0);
    std::int16_t points[OutlineEntry::point_capacity][2];
    std::int16_t count = 0;
    bool fits = true;
    const EdgeClipPlaces places{at + clip_scratch::uv,    at + clip_scratch::uv,       at + clip_scratch::out_a,
                                at + clip_scratch::out_b, at + clip_scratch::out_uv_a, at + clip_scratch::out_uv_b};
    walk_clipped_outline(
        p, polygon, last, places, [](std::int16_t, std::int16_t) {},
        [&](FarPtr point, FarPtr) {
            if (count == OutlineEntry::point_capacity) {
                fits = false;
                return false;
            }
            points[count][0] = peek_s16(p, point);
            points[count][1] = peek_s16(p, point + 2);
            ++count;
            return true;
        });
    if (!fits || count <= 2) {
        return;
    }
    const FarPtr list = s.outline_list;
    const std::int16_t e = add16(peek_s16(p, list + outline_list_field::last_entry), 1);
    poke_s16(p, list + outline_list_field::last_entry, e);
    const FarPtr entry = outline_entry(list, e);
    poke_s16(p, entry + outline_entry_field::polygon_number, polygon_number);
    poke_s16(p, entry + outline_entry_field::last_point, static_cast<std::int16_t>(count - 1));
    for (std::int16_t j = 0; j < count; ++j) {
        const FarPtr point =
            entry + outline_entry_field::points + static_cast<std::uint32_t>(j * OutlineEntry::point_size);
        poke_s16(p, point, points[j][0]);
        poke_s16(p, point + 2, points[j][1]);
    }
}

void draw_object_outlines(Platform& p) {
    const ServiceState& s = p.state();
    const Model model{s.current_model};
    if (model.is_none() || !drawing_buffers_set(p)) {
        return;
    }
    if (!within_depth_range(p, SceneNode{s.current_node}.view_position(p).z, model.radius(p))) {
        return;
    }
    if (!has_list(s.outline_list)) {
        return;
    }
    poke_s16(p, s.outline_list + outline_list_field::last_entry, -1);
    transform_object(p);
    if (model.depth_sort(p) == 0) {
        return;
    }
    const std::int16_t last = order_visible_polygons(p);
    for (std::int32_t k = 0; k <= last; ++k) {
        record_outline(
            p, peek_s16(p, array_element(s.polygon_index_buffer, narrow16(k), work_buffer::polygon_index_entry)));
    }
}

}  // namespace lumo3d
