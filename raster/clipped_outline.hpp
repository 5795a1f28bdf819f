#pragma once
// The near-plane walk of a polygon's outline, shared by polygon dispatch and the outline
// drawer: every edge of the polygon, from the one that ends at vertex 0 (last -> 0, 0 -> 1,
// ...), goes through clip_project_edge, and the points of the clipped outline come out in
// order, keeping the polygon's winding:
//   edge_enters    its crossing point, then its second end
//   edge_in_front  its second end (the first one came with the edge before)
//   edge_leaves    its crossing point, which took the place of the second end
//   edge_behind    nothing

#include <cstdint>

#include "fixmath/vector_types.hpp"
#include "platform/platform.hpp"
#include "raster/clip_project.hpp"
#include "resident/service_state.hpp"
#include "scene/polygon.hpp"
#include "scene/record_array.hpp"
#include "scene/work_buffers.hpp"

namespace lumo3d {

// Where clip_project_edge's inputs and outputs lie, in a frame of the caller's: the ends'
// texture pairs (`uv_a`, `uv_b`, which may be one pair), the clipped ends and their pairs.
struct EdgeClipPlaces {
    FarPtr uv_a, uv_b, out_a, out_b, out_uv_a, out_uv_b;
};

// Walks the edges of `polygon`, whose vertices 0..last are in view_vertex_buffer.
// `before_edge(from, to)` runs first for each edge (it may write the ends' texture pairs);
// `point(at, uv_at)` then gets each point of the outline, a screen point and its texture pair
// as the clipper wrote them, and answers whether it still fits; the walk stops after the edge
// where one did not.
template <class BeforeEdge, class Point>
void walk_clipped_outline(Platform& p, Polygon polygon, std::int16_t last, const EdgeClipPlaces& at,
                          BeforeEdge before_edge, Point point) {
    bool fits = true;
    for (std::int16_t i = 0; i <= last && fits; ++i) {
        const std::int16_t from = i == 0 ? last : static_cast<std::int16_t>(i - 1);
        before_edge(from, i);
        const FarPtr vertices = p.state().view_vertex_buffer;
        const FarPtr a = array_element(vertices, polygon.vertex_number(p, from), work_buffer::view_vertex_entry);
        const FarPtr b = array_element(vertices, polygon.vertex_number(p, i), work_buffer::view_vertex_entry);
        switch (clip_project_edge(p, a, b, at.out_a, at.out_b, at.uv_a, at.uv_b, at.out_uv_a, at.out_uv_b)) {
            case EdgeClip::edge_enters:
                fits = point(at.out_a, at.out_uv_a);
                fits = point(at.out_b, at.out_uv_b) && fits;
                break;
            case EdgeClip::edge_in_front:
            case EdgeClip::edge_leaves:
                fits = point(at.out_b, at.out_uv_b);
                break;
            case EdgeClip::edge_behind:
                break;
        }
    }
}

}  // namespace lumo3d
