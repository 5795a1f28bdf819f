#include "raster/polygon_dispatch.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/vector_types.hpp"
#include "platform/assembly_routine.hpp"
#include "raster/clip_project.hpp"
#include "raster/clipped_outline.hpp"
#include "raster/flat_filler.hpp"
#include "raster/screen_polygon.hpp"
#include "raster/texture_filler.hpp"
#include "raster/texture_records.hpp"
#include "resident/service_state.hpp"
#include "scene/polygon.hpp"
#include "scene/work_buffers.hpp"

namespace lumo3d {

namespace {

// The outline being built in the routine's frame.
class Outline {
public:
    Outline(Platform& p, FarPtr frame)
        : m_p(p),
          m_polygon(frame + dispatch_frame::screen_polygon),
          m_tex_coords(frame + dispatch_frame::tex_coords),
          m_colour(frame + dispatch_frame::colour) {}

    // A point that does not fit marks the outline as overflowed and is not written.
    void append(std::int16_t x, std::int16_t y, std::uint8_t u, std::uint8_t v) {
        if (m_count == outline_capacity) {
            m_overflowed = true;
            return;
        }
        poke_s16(m_p, vertex_address(m_polygon, static_cast<std::uint16_t>(m_count)), x);
        poke_s16(m_p, vertex_address(m_polygon, static_cast<std::uint16_t>(m_count)) + 2, y);
        m_p.poke8(tex_coord_list::u_of(m_tex_coords, m_count), u);
        m_p.poke8(tex_coord_list::v_of(m_tex_coords, m_count), v);
        ++m_count;
    }
    bool overflowed() const { return m_overflowed; }
    // Points that came into the frame otherwise (the 16-bit build's projection).
    void appended(std::int16_t count) { m_count = count; }

    // The common end: the count stored, then the filler the flags choose.
    void draw(Polygon polygon) {
        if (m_overflowed) {
            return;
        }
        poke_s16(m_p, m_polygon + screen_polygon_field::vertex_count, m_count);
        if (m_count <= 2) {
            return;
        }
        const std::uint8_t flags = polygon.flags(m_p);
        const FarPtr texture = polygon.texture(m_p);
        if ((flags & polygon_flag::textured) != 0) {
            if ((flags & polygon_flag::transparent) != 0) {
                fill_textured_polygon_transparent(m_p, texture, m_polygon, m_tex_coords);
            } else {
                fill_textured_polygon(m_p, texture, m_polygon, m_tex_coords);
            }
            return;
        }
        poke_s16(m_p, m_colour, polygon.colour(m_p));
        fill_flat_polygon(m_p, m_polygon, m_colour);
    }

private:
    Platform& m_p;
    FarPtr m_polygon;
    FarPtr m_tex_coords;
    FarPtr m_colour;
    std::int16_t m_count = 0;
    bool m_overflowed = false;
};

// The 16-bit build's projection of an unclipped polygon (raster/dos/polygon_dispatch.asm), the twin
// of the loop of draw_polygon_unclipped: the points and pairs into the frame, their count.
extern "C" LUMO3D_ASSEMBLY_ROUTINE std::int32_t lumo3d_project_vertices(FarPtr record, std::uint32_t last,
                                                                        FarPtr view_vertices, std::int32_t scale,
                                                                        std::int32_t offset, std::uint16_t points,
                                                                        std::uint16_t pairs);

}  // namespace

void draw_polygon_clipped(Platform& p, std::int16_t polygon_number) {
    const Polygon polygon = Polygon::element(p.state().polygon_table, polygon_number);
    const std::int16_t last = polygon.last_vertex(p);
    if (last > max_last_vertex) {
        return;
    }
    const StackRecord frame(p, dispatch_frame::size);
    const FarPtr at = frame.address();
    Outline outline(p, at);
    const EdgeClipPlaces places{at + dispatch_frame::uv_a,     at + dispatch_frame::uv_b,
                                at + dispatch_frame::out_a,    at + dispatch_frame::out_b,
                                at + dispatch_frame::out_uv_a, at + dispatch_frame::out_uv_b};
    // Each end's texture bytes, widened without sign.
    const auto put_pair = [&](FarPtr pair, std::int16_t k) {
        p.poke16(pair, polygon.texcoord_u(p, k));
        p.poke16(pair + 2, polygon.texcoord_v(p, k));
    };
    walk_clipped_outline(
        p, polygon, last, places,
        [&](std::int16_t from, std::int16_t to) {
            put_pair(places.uv_a, from);
            put_pair(places.uv_b, to);
        },
        [&](FarPtr point, FarPtr pair) {
            outline.append(peek_s16(p, point), peek_s16(p, point + 2), p.peek8(pair), p.peek8(pair + 2));
            return !outline.overflowed();
        });
    outline.draw(polygon);
}

void draw_polygon_unclipped(Platform& p, std::int16_t polygon_number) {
    const ServiceState& s = p.state();
    const Polygon polygon = Polygon::element(s.polygon_table, polygon_number);
    const std::int16_t last = polygon.last_vertex(p);
    if (last > max_last_vertex) {
        return;
    }
    const std::int32_t scale = s.projection_scale;
    const std::int32_t offset = s.depth_offset;
    const StackRecord frame(p, dispatch_frame::size);
    Outline outline(p, frame.address());
    if constexpr (Platform::kernels_in_assembly) {
        const FarPtr points = vertex_address(frame.address() + dispatch_frame::screen_polygon, 0);
        const FarPtr pairs = tex_coord_list::u_of(frame.address() + dispatch_frame::tex_coords, 0);
        const std::int32_t count =
            last < 0 ? 0
                     : lumo3d_project_vertices(polygon.at, static_cast<std::uint32_t>(last), s.view_vertex_buffer,
                                               scale, offset, points.offset, pairs.offset);
        outline.appended(static_cast<std::int16_t>(count));
        outline.draw(polygon);
        return;
    }
    // The record and each vertex's entry through a span of their own: one look at the memory
    // for the record, one for an entry, instead of one for each field.
    const FarSpan record = p.span(polygon.at, Polygon::size);
    for (std::int16_t k = 0; k <= last; ++k) {
        const auto slot = static_cast<std::uint32_t>(2 * k);
        const auto number = static_cast<std::int16_t>(record.load16(polygon_field::vertex_numbers + slot));
        const FarSpan entry =
            p.span(array_element(s.view_vertex_buffer, number, work_buffer::view_vertex_entry), LongVector3::size);
        const std::int32_t x = static_cast<std::int32_t>(entry.load32(0));
        const std::int32_t y = static_cast<std::int32_t>(entry.load32(4));
        const std::int32_t divisor = wrapping_add(static_cast<std::int32_t>(entry.load32(8)), offset);
        outline.append(project_coordinate(p, x, scale, divisor), project_coordinate(p, y, scale, divisor),
                       record.load8(polygon_field::texcoords + slot),
                       record.load8(polygon_field::texcoords + slot + 1));
    }
    outline.draw(polygon);
}

}  // namespace lumo3d
