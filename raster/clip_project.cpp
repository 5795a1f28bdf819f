#include "raster/clip_project.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/vector_types.hpp"
#include "resident/service_state.hpp"

namespace lumo3d {

namespace {

constexpr std::int32_t projected_limit = 32767;

struct CarriedPoint {
    std::int32_t x, y, z, u, v;
};

CarriedPoint read_end(Platform& p, FarPtr at, FarPtr uv) {
    const LongVector3 v = read_long_vector3(p, at);
    return CarriedPoint{v.x, v.y, v.z, peek_s16(p, uv), peek_s16(p, uv + 2)};
}

// The point where the edge from `front` to `behind` meets the plane z = near, interpolated
// from the end in front.
CarriedPoint crossing(Platform& p, const CarriedPoint& front, const CarriedPoint& behind, std::int32_t near) {
    const std::int32_t s = wrapping_sub(near, front.z);
    const std::int32_t d = wrapping_sub(behind.z, front.z);
    const auto along = [&](std::int32_t from, std::int32_t to) {
        return wrapping_add(from, p.idiv32(wrapping_mul(wrapping_sub(to, from), s), d));
    };
    return CarriedPoint{along(front.x, behind.x), along(front.y, behind.y), near, along(front.u, behind.u),
                        along(front.v, behind.v)};
}

void write_projection(Platform& p, FarPtr out, const CarriedPoint& c, std::int32_t scale, std::int32_t divisor) {
    poke_s16(p, out, project_coordinate(p, c.x, scale, divisor));
    poke_s16(p, out + 2, project_coordinate(p, c.y, scale, divisor));
}

void write_pair(Platform& p, FarPtr out, const CarriedPoint& c) {
    poke_s16(p, out, narrow16(c.u));
    poke_s16(p, out + 2, narrow16(c.v));
}

}  // namespace

std::int16_t project_coordinate(Platform& p, std::int32_t c, std::int32_t scale, std::int32_t divisor) {
    std::int32_t v = p.idiv32(wrapping_mul(c, scale), divisor);
    if (v > projected_limit) {
        v = projected_limit;
    } else if (v < -projected_limit) {
        v = -projected_limit;
    }
    return static_cast<std::int16_t>(v);
}

EdgeClip clip_project_edge(Platform& p, FarPtr a, FarPtr b, FarPtr out_a, FarPtr out_b, FarPtr uv_a, FarPtr uv_b,
                           FarPtr out_uv_a, FarPtr out_uv_b) {
    const ServiceState& s = p.state();
    const std::int32_t near = s.near_distance;
    const std::int32_t scale = s.projection_scale;
    const std::int32_t offset = s.depth_offset;

    const CarriedPoint first = read_end(p, a, uv_a);
    const CarriedPoint second = read_end(p, b, uv_b);
    const bool first_in_front = first.z >= near;
    const bool second_in_front = second.z >= near;

    if (!first_in_front && !second_in_front) {
        return EdgeClip::edge_behind;
    }
    const std::int32_t plane_divisor = wrapping_add(near, offset);
    if (first_in_front && second_in_front) {
        write_projection(p, out_a, first, scale, wrapping_add(first.z, offset));
        write_projection(p, out_b, second, scale, wrapping_add(second.z, offset));
        write_pair(p, out_uv_a, first);
        write_pair(p, out_uv_b, second);
        return EdgeClip::edge_in_front;
    }
    if (first_in_front) {
        const CarriedPoint cut = crossing(p, first, second, near);
        write_projection(p, out_a, first, scale, wrapping_add(first.z, offset));
        write_projection(p, out_b, cut, scale, plane_divisor);
        write_pair(p, out_uv_a, first);
        write_pair(p, out_uv_b, cut);
        return EdgeClip::edge_leaves;
    }
    const CarriedPoint cut = crossing(p, second, first, near);
    write_projection(p, out_a, cut, scale, plane_divisor);
    write_projection(p, out_b, second, scale, wrapping_add(second.z, offset));
    write_pair(p, out_uv_a, cut);
    write_pair(p, out_uv_b, second);
    return EdgeClip::edge_enters;
}

}  // namespace lumo3d
