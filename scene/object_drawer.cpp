#include "scene/object_drawer.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/vector_types.hpp"
#include "platform/assembly_routine.hpp"
#include "raster/polygon_dispatch.hpp"
#include "resident/service_state.hpp"
#include "scene/depth_sort.hpp"
#include "scene/model.hpp"
#include "scene/scene_node.hpp"
#include "scene/work_buffers.hpp"

namespace lumo3d {

namespace {

// One pass of transform_object: the Vector3 at `source`, `stride` bytes apart, times the
// matrix (plus the translation for points) into `destination`. The matrix and the translation
// are locals; the arrays are walked by offset increments over spans, and nothing inside the
// loop is a call.
struct Placement {
    std::int32_t m0, m1, m2, m3, m4, m5, m6, m7, m8;
    std::int32_t tx, ty, tz;
};

enum class Pass : std::uint8_t { points, normals };

// The elements a pass walks: last + 1, and at least one.
std::uint32_t pass_count(std::int16_t last) {
    return last >= 0 ? static_cast<std::uint32_t>(last) + 1u : 1u;
}

static_assert(sizeof(Placement) == 48, "scene/dos/transform.asm reads the placement as 12 doublewords");

// The 16-bit build's pass (scene/dos/transform.asm), the twin of the loop below.
extern "C" LUMO3D_ASSEMBLY_ROUTINE void lumo3d_transform_pass(FarPtr source, std::uint32_t stride, FarPtr destination,
                                                              std::uint32_t count, const Placement* placement,
                                                              std::uint32_t points);

template <Pass pass>
void transform_pass(Platform& p, const Placement& placement, FarPtr source, std::uint16_t stride, FarPtr destination,
                    std::int16_t last) {
    if constexpr (Platform::kernels_in_assembly) {
        lumo3d_transform_pass(source, stride, destination, pass_count(last), &placement, pass == Pass::points);
        return;
    }
    const std::int32_t m0 = placement.m0, m1 = placement.m1, m2 = placement.m2;
    const std::int32_t m3 = placement.m3, m4 = placement.m4, m5 = placement.m5;
    const std::int32_t m6 = placement.m6, m7 = placement.m7, m8 = placement.m8;
    const std::int32_t tx = placement.tx, ty = placement.ty, tz = placement.tz;
    constexpr std::uint16_t entry = pass == Pass::points ? LongVector3::size : Vector3::size;
    const std::uint32_t count = pass_count(last);
    const FarSpan from = p.span(source, (count - 1) * stride + Vector3::size);
    FarSpan to = p.span(destination, count * entry);
    std::uint16_t in = 0;
    std::uint16_t out = 0;
    std::int32_t remaining = std::int32_t{last} + 1;
    do {
        const std::int32_t x = static_cast<std::int16_t>(from.load16(in));
        const std::int32_t y = static_cast<std::int16_t>(from.load16(static_cast<std::uint16_t>(in + 2)));
        const std::int32_t z = static_cast<std::int16_t>(from.load16(static_cast<std::uint16_t>(in + 4)));
        const std::int32_t vx = divide_1024_flooring(wrapping_dot3(x, m0, y, m3, z, m6));
        const std::int32_t vy = divide_1024_flooring(wrapping_dot3(x, m1, y, m4, z, m7));
        const std::int32_t vz = divide_1024_flooring(wrapping_dot3(x, m2, y, m5, z, m8));
        if constexpr (pass == Pass::points) {
            to.store32(out, static_cast<std::uint32_t>(wrapping_add(vx, tx)));
            to.store32(static_cast<std::uint16_t>(out + 4), static_cast<std::uint32_t>(wrapping_add(vy, ty)));
            to.store32(static_cast<std::uint16_t>(out + 8), static_cast<std::uint32_t>(wrapping_add(vz, tz)));
        } else {
            to.store16(out, narrow16_unsigned(vx));
            to.store16(static_cast<std::uint16_t>(out + 2), narrow16_unsigned(vy));
            to.store16(static_cast<std::uint16_t>(out + 4), narrow16_unsigned(vz));
        }
        in = static_cast<std::uint16_t>(in + stride);
        out = static_cast<std::uint16_t>(out + entry);
    } while (--remaining > 0);
}

}  // namespace

void transform_object(Platform& p) {
    const ServiceState& s = p.state();
    const SceneNode node{s.current_node};
    const Model model{s.current_model};
    const Matrix3 m = node.view_rotation(p);
    const LongVector3 t = node.view_position(p);
    const Placement placement{m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5], m.m[6], m.m[7], m.m[8], t.x, t.y, t.z};
    const std::int16_t last_polygon = model.last_polygon(p);
    transform_pass<Pass::points>(p, placement, s.vertex_table, Vector3::size, s.view_vertex_buffer,
                                 model.last_vertex(p));
    transform_pass<Pass::points>(p, placement, s.polygon_table + polygon_field::reference_point, Polygon::size,
                                 s.polygon_point_buffer, last_polygon);
    transform_pass<Pass::normals>(p, placement, s.polygon_table + polygon_field::normal, Polygon::size,
                                  s.polygon_normal_buffer, last_polygon);
}

bool keeps_polygon(Platform& p, std::int16_t k) {
    const ServiceState& s = p.state();
    if (Polygon::element(s.polygon_table, k).last_vertex(p) <= 1) {
        return true;  // points and lines: dispatch draws nothing for them
    }
    const Vector3 n = read_vector3(p, array_element(s.polygon_normal_buffer, k, work_buffer::polygon_normal_entry));
    const LongVector3 at =
        read_long_vector3(p, array_element(s.polygon_point_buffer, k, work_buffer::polygon_point_entry));
    return wrapping_dot3(n.x, at.x, n.y, at.y, n.z, wrapping_add(at.z, s.depth_offset)) >= 0;
}

bool drawing_buffers_set(Platform& p) {
    const ServiceState& s = p.state();
    return !s.view_vertex_buffer.is_null() && !s.polygon_point_buffer.is_null() && !s.polygon_normal_buffer.is_null() &&
           !s.polygon_key_buffer.is_null() && !s.polygon_index_buffer.is_null();
}

bool within_depth_range(Platform& p, std::int32_t z, std::int32_t radius) {
    const ServiceState& s = p.state();
    return wrapping_add(z, radius) >= s.near_distance && wrapping_sub(z, radius) <= s.far_distance;
}

std::int16_t order_visible_polygons(Platform& p) {
    const ServiceState& s = p.state();
    const std::int16_t last_polygon = Model{s.current_model}.last_polygon(p);
    std::int16_t visible = -1;
    for (std::int32_t k = 0; k <= last_polygon; ++k) {
        const std::int16_t number = narrow16(k);
        if (!keeps_polygon(p, number)) {
            continue;
        }
        visible = add16(visible, 1);
        const LongVector3 at =
            read_long_vector3(p, array_element(s.polygon_point_buffer, number, work_buffer::polygon_point_entry));
        poke_s32(p, array_element(s.polygon_key_buffer, visible, work_buffer::polygon_key_entry), at.z);
        poke_s16(p, array_element(s.polygon_index_buffer, visible, work_buffer::polygon_index_entry), number);
    }
    sort_by_key_short(p, visible, s.polygon_key_buffer, s.polygon_index_buffer);
    return visible;
}

void draw_object(Platform& p) {
    const ServiceState& s = p.state();
    const Model model{s.current_model};
    if (model.is_none() || !drawing_buffers_set(p)) {
        return;
    }
    const std::int32_t z = SceneNode{s.current_node}.view_position(p).z;
    const std::int32_t r = model.radius(p);
    if (!within_depth_range(p, z, r)) {
        return;
    }
    transform_object(p);
    const auto draw = wrapping_sub(z, r) > s.near_distance ? &draw_polygon_unclipped : &draw_polygon_clipped;
    if (model.depth_sort(p) != 0) {
        const std::int16_t last = order_visible_polygons(p);
        for (std::int32_t k = 0; k <= last; ++k) {
            draw(p, peek_s16(p, array_element(s.polygon_index_buffer, narrow16(k), work_buffer::polygon_index_entry)));
        }
        return;
    }
    const std::int16_t last_polygon = model.last_polygon(p);
    for (std::int32_t k = 0; k <= last_polygon; ++k) {
        if (keeps_polygon(p, narrow16(k))) {
            draw(p, narrow16(k));
        }
    }
}

}  // namespace lumo3d
