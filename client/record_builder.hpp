#pragma once
// Builders that lay out the records a client hands to the service, in client memory, from
// descriptions on the host side: Model (with its vertex and polygon arrays), SceneNode trees,
// Scene, and the ServiceEnvironment with its work buffers and the standard trigonometric
// tables. Every field of a record is written, so the memory need not be clear. Counts are
// stored as last indices (-1 = none), absent far pointers as FFFFFFFFh.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "fixmath/vector_types.hpp"
#include "pc98/address.hpp"
#include "pc98/memory.hpp"
#include "scene/polygon.hpp"
#include "scene/work_buffers.hpp"

namespace lumo3d::client {

using pc98::FarPtr;

// The service's limits on what one model and one environment hold: every array it walks is
// addressed with 16-bit offsets and must lie in one 64 KB segment. A model's polygon array takes
// 35 bytes a polygon, and the view-space vertex buffer 12 bytes a vertex (also the bound of the
// polygon point buffer); the node list buffer takes 4 bytes a node.
namespace model_limit {
inline constexpr int polygons = 65536 / Polygon::size;                                 // 1872
inline constexpr int vertices = 65536 / work_buffer::view_vertex_entry;                // 5461
inline constexpr int environment_polygons = 65536 / work_buffer::polygon_point_entry;  // 5461
inline constexpr int environment_nodes = 65536 / work_buffer::node_list_entry;         // 16384
}  // namespace model_limit

// Hands out `bytes` of client memory.
using Allocator = std::function<FarPtr(std::uint32_t bytes)>;

struct TexCoord {
    std::uint8_t u = 0;
    std::uint8_t v = 0;
};

struct PolygonDescription {
    std::int8_t colour = 0;
    std::uint8_t flags = 0;
    std::vector<std::int16_t> vertex_numbers{};  // at most 4 when textured, 10 when flat
    std::optional<std::int8_t> last_vertex{};    // when it should not be the count - 1
    FarPtr texture = FarPtr::none();             // written for textured polygons only
    std::vector<TexCoord> texcoords{};           // likewise
    Vector3 reference_point{};
    Vector3 normal{};
};

struct ModelDescription {
    std::int32_t radius = 0;
    std::int16_t depth_sort = 0;
    std::vector<Vector3> vertices{};
    std::vector<PolygonDescription> polygons{};
};

struct NodeDescription {
    LongVector3 local_position{};
    Matrix3 local_rotation = identity_matrix;
    LongVector3 centre_offset{};
    LongVector3 view_centre_offset{};  // its value until function 52 turns centre_offset
    FarPtr draw_gate = FarPtr::none();
    std::int16_t depth_sort = 0;
    std::vector<FarPtr> models{};              // at most three; the rest are FFFFFFFFh
    std::optional<std::int16_t> last_model{};  // when it should not be models.size() - 1
    std::vector<Vector3> model_offsets{};      // at most three; the rest are zero
    std::vector<NodeDescription> children{};
};

struct SceneDescription {
    LongVector3 camera_position{};
    Matrix3 view_rotation = identity_matrix;
    Matrix3 world_rotation = identity_matrix;
    std::vector<NodeDescription> roots{};
};

// Where the records of a built tree went.
struct BuiltNode {
    FarPtr at{};
    std::vector<BuiltNode> children{};
};

struct BuiltScene {
    FarPtr at{};
    std::vector<BuiltNode> roots{};
};

// Room in the work buffers of an environment.
struct EnvironmentCapacity {
    std::uint16_t vertices = 256;
    std::uint16_t polygons = 256;
    std::uint16_t nodes = 256;
};

struct BuiltEnvironment {
    FarPtr record{};  // the 56-byte ServiceEnvironment
    FarPtr view_vertex_buffer{};
    FarPtr polygon_point_buffer{};
    FarPtr polygon_normal_buffer{};
    FarPtr sine_table{};
    FarPtr cosine_table{};
    FarPtr node_key_buffer{};
    FarPtr node_list_buffer{};
    FarPtr polygon_key_buffer{};
    FarPtr polygon_index_buffer{};
    FarPtr frame_buffer{};
    FarPtr texture_window{};
    std::int16_t texture_handle = 0;
};

class RecordBuilder {
public:
    RecordBuilder(pc98::Memory& memory, Allocator allocate) : m_memory(memory), m_allocate(std::move(allocate)) {}

    // Throws std::length_error for a model past the service's limits (model_limit: more than
    // 1872 polygons or 5461 vertices), std::invalid_argument for more vertex numbers than a
    // polygon has room for. Anything within them is laid out as given, odd records too (no
    // polygons, vertex numbers past the vertices): what the service makes of those is the
    // caller's to try.
    FarPtr add_model(const ModelDescription& model);
    // The node and, depth first, its children. Throws std::invalid_argument for more than
    // three models.
    BuiltNode add_node(const NodeDescription& node);
    BuiltScene add_scene(const SceneDescription& scene);
    // Buffers of the given capacities, a 64000-byte frame buffer, the standard sine and cosine
    // tables, the texture window at the page frame (C000:0000) and handle 0. Throws
    // std::length_error for a capacity whose buffer would pass its segment (model_limit).
    BuiltEnvironment add_environment(const EnvironmentCapacity& capacity = {});

    void write_vector3(FarPtr at, const Vector3& v);
    void write_long_vector3(FarPtr at, const LongVector3& v);
    void write_matrix3(FarPtr at, const Matrix3& m);

private:
    void write_polygon(FarPtr at, const PolygonDescription& polygon);

    pc98::Memory& m_memory;
    Allocator m_allocate;
};

}  // namespace lumo3d::client
