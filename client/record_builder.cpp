#include "client/record_builder.hpp"

#include <stdexcept>
#include <string>

#include "client/trig_tables.hpp"
#include "pc98/memory_map.hpp"
#include "resident/service_environment.hpp"
#include "scene/model.hpp"
#include "scene/polygon.hpp"
#include "scene/scene.hpp"
#include "scene/scene_node.hpp"
#include "scene/work_buffers.hpp"

namespace lumo3d::client {

namespace {

std::uint16_t word(std::int32_t v) {
    return static_cast<std::uint16_t>(v);
}
std::uint32_t dword(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

template <class T>
std::int16_t last_index(const std::vector<T>& items) {
    return static_cast<std::int16_t>(static_cast<std::int32_t>(items.size()) - 1);
}

// The message names the limit, why it is there, and the count that passes it ("... (3529 here)").
void check_limit(std::size_t count, int limit, const std::string& what) {
    if (count > static_cast<std::size_t>(limit)) {
        throw std::length_error(what + " (" + std::to_string(count) + " here)");
    }
}

void check_model(const ModelDescription& model) {
    check_limit(model.polygons.size(), model_limit::polygons,
                "a model has at most " + std::to_string(model_limit::polygons) +
                    " polygons: its polygon array, 35 bytes a polygon, must lie in one 64 KB segment");
    check_limit(model.vertices.size(), model_limit::vertices,
                "a model has at most " + std::to_string(model_limit::vertices) +
                    " vertices: the view-space vertex buffer, 12 bytes a vertex, must lie in one 64 KB segment");
}

}  // namespace

void RecordBuilder::write_vector3(FarPtr at, const Vector3& v) {
    m_memory.write16(at, word(v.x));
    m_memory.write16(at + 2, word(v.y));
    m_memory.write16(at + 4, word(v.z));
}

void RecordBuilder::write_long_vector3(FarPtr at, const LongVector3& v) {
    m_memory.write32(at, dword(v.x));
    m_memory.write32(at + 4, dword(v.y));
    m_memory.write32(at + 8, dword(v.z));
}

void RecordBuilder::write_matrix3(FarPtr at, const Matrix3& m) {
    for (std::uint16_t i = 0; i < 9; ++i) {
        m_memory.write16(at + 2u * i, word(m.m[i]));
    }
}

void RecordBuilder::write_polygon(FarPtr at, const PolygonDescription& polygon) {
    namespace field = polygon_field;
    const bool textured = (polygon.flags & polygon_flag::textured) != 0;
    const std::size_t capacity = textured ? Polygon::textured_vertex_capacity : Polygon::flat_vertex_capacity;
    if (polygon.vertex_numbers.size() > capacity || polygon.texcoords.size() > Polygon::textured_vertex_capacity) {
        throw std::invalid_argument("a polygon has room for 4 vertices when textured, 10 when flat");
    }
    m_memory.fill(at, Polygon::size, 0);
    m_memory.write8(at + field::colour, static_cast<std::uint8_t>(polygon.colour));
    m_memory.write8(at + field::flags, polygon.flags);
    const std::int8_t last_vertex =
        polygon.last_vertex.value_or(static_cast<std::int8_t>(static_cast<int>(polygon.vertex_numbers.size()) - 1));
    m_memory.write8(at + field::last_vertex, static_cast<std::uint8_t>(last_vertex));
    for (std::size_t k = 0; k < polygon.vertex_numbers.size(); ++k) {
        m_memory.write16(at + static_cast<std::uint32_t>(field::vertex_numbers + 2 * k),
                         word(polygon.vertex_numbers[k]));
    }
    if (textured) {
        m_memory.write_far(at + field::texture, polygon.texture);
        for (std::size_t k = 0; k < polygon.texcoords.size(); ++k) {
            m_memory.write8(at + static_cast<std::uint32_t>(field::texcoords + 2 * k), polygon.texcoords[k].u);
            m_memory.write8(at + static_cast<std::uint32_t>(field::texcoords + 2 * k + 1), polygon.texcoords[k].v);
        }
    }
    write_vector3(at + field::reference_point, polygon.reference_point);
    write_vector3(at + field::normal, polygon.normal);
}

FarPtr RecordBuilder::add_model(const ModelDescription& model) {
    namespace field = model_field;
    check_model(model);
    const FarPtr vertices = m_allocate(static_cast<std::uint32_t>(model.vertices.size() * Vector3::size));
    for (std::size_t i = 0; i < model.vertices.size(); ++i) {
        write_vector3(vertices + static_cast<std::uint32_t>(i * Vector3::size), model.vertices[i]);
    }
    const FarPtr polygons = m_allocate(static_cast<std::uint32_t>(model.polygons.size() * Polygon::size));
    for (std::size_t k = 0; k < model.polygons.size(); ++k) {
        write_polygon(polygons + static_cast<std::uint32_t>(k * Polygon::size), model.polygons[k]);
    }
    const FarPtr at = m_allocate(Model::size);
    m_memory.write32(at + field::radius, dword(model.radius));
    m_memory.write16(at + field::depth_sort, word(model.depth_sort));
    m_memory.write16(at + field::last_vertex, word(last_index(model.vertices)));
    m_memory.write16(at + field::last_polygon, word(last_index(model.polygons)));
    m_memory.write_far(at + field::vertices, vertices);
    m_memory.write_far(at + field::polygons, polygons);
    return at;
}

BuiltNode RecordBuilder::add_node(const NodeDescription& node) {
    namespace field = scene_node_field;
    if (node.models.size() > SceneNode::model_capacity || node.model_offsets.size() > SceneNode::model_capacity) {
        throw std::invalid_argument("a node has room for three models");
    }
    BuiltNode built;
    built.at = m_allocate(static_cast<std::uint32_t>(SceneNode::fixed_size + 4 * node.children.size()));
    const FarPtr at = built.at;
    m_memory.fill(at, SceneNode::fixed_size, 0);
    write_long_vector3(at + field::local_position, node.local_position);
    write_matrix3(at + field::local_rotation, node.local_rotation);
    write_long_vector3(at + field::centre_offset, node.centre_offset);
    write_long_vector3(at + field::view_centre_offset, node.view_centre_offset);
    m_memory.write_far(at + field::draw_gate, node.draw_gate);
    m_memory.write16(at + field::depth_sort, word(node.depth_sort));
    m_memory.write16(at + field::last_model, word(node.last_model.value_or(last_index(node.models))));
    for (std::uint16_t m = 0; m < SceneNode::model_capacity; ++m) {
        m_memory.write_far(at + field::models + 4u * m, m < node.models.size() ? node.models[m] : FarPtr::none());
        write_vector3(at + field::model_offsets + Vector3::size * m,
                      m < node.model_offsets.size() ? node.model_offsets[m] : Vector3{});
    }
    m_memory.write16(at + field::last_child, word(last_index(node.children)));
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        built.children.push_back(add_node(node.children[i]));
        m_memory.write_far(at + static_cast<std::uint32_t>(field::children + 4 * i), built.children.back().at);
    }
    return built;
}

BuiltScene RecordBuilder::add_scene(const SceneDescription& scene) {
    namespace field = scene_field;
    BuiltScene built;
    built.at = m_allocate(static_cast<std::uint32_t>(Scene::fixed_size + 4 * scene.roots.size()));
    write_long_vector3(built.at + field::camera_position, scene.camera_position);
    write_matrix3(built.at + field::view_rotation, scene.view_rotation);
    write_matrix3(built.at + field::world_rotation, scene.world_rotation);
    m_memory.write16(built.at + field::last_root, word(last_index(scene.roots)));
    for (std::size_t i = 0; i < scene.roots.size(); ++i) {
        built.roots.push_back(add_node(scene.roots[i]));
        m_memory.write_far(built.at + static_cast<std::uint32_t>(field::roots + 4 * i), built.roots.back().at);
    }
    return built;
}

BuiltEnvironment RecordBuilder::add_environment(const EnvironmentCapacity& capacity) {
    namespace field = service_environment;
    namespace entry = work_buffer;
    check_limit(capacity.vertices, model_limit::vertices,
                "an environment's view-space vertex buffer holds at most " + std::to_string(model_limit::vertices) +
                    " vertices, 12 bytes each in one 64 KB segment");
    check_limit(capacity.polygons, model_limit::environment_polygons,
                "an environment's polygon point buffer holds at most " +
                    std::to_string(model_limit::environment_polygons) +
                    " polygons, 12 bytes each in one 64 KB segment");
    check_limit(capacity.nodes, model_limit::environment_nodes,
                "an environment's node list buffer holds at most " + std::to_string(model_limit::environment_nodes) +
                    " nodes, 4 bytes each in one 64 KB segment");
    BuiltEnvironment e;
    const auto buffer = [&](std::uint16_t count, std::uint16_t entry_size) {
        return m_allocate(static_cast<std::uint32_t>(count) * entry_size);
    };
    e.view_vertex_buffer = buffer(capacity.vertices, entry::view_vertex_entry);
    e.polygon_point_buffer = buffer(capacity.polygons, entry::polygon_point_entry);
    e.polygon_normal_buffer = buffer(capacity.polygons, entry::polygon_normal_entry);
    e.node_key_buffer = buffer(capacity.nodes, entry::node_key_entry);
    e.node_list_buffer = buffer(capacity.nodes, entry::node_list_entry);
    e.polygon_key_buffer = buffer(capacity.polygons, entry::polygon_key_entry);
    e.polygon_index_buffer = buffer(capacity.polygons, entry::polygon_index_entry);
    e.frame_buffer = m_allocate(64000);
    e.texture_window = FarPtr::at(pc98::memory_map::ems_frame_segment, 0);

    const TrigTable sines = standard_sine_table();
    const TrigTable cosines = standard_cosine_table();
    e.sine_table = buffer(static_cast<std::uint16_t>(sines.size()), 2);
    e.cosine_table = buffer(static_cast<std::uint16_t>(cosines.size()), 2);
    for (std::uint16_t a = 0; a < sines.size(); ++a) {
        m_memory.write16(e.sine_table + 2u * a, word(sines[a]));
        m_memory.write16(e.cosine_table + 2u * a, word(cosines[a]));
    }

    e.record = m_allocate(field::size);
    m_memory.fill(e.record, field::size, 0);
    m_memory.write_far(e.record + field::view_vertex_buffer, e.view_vertex_buffer);
    m_memory.write_far(e.record + field::polygon_point_buffer, e.polygon_point_buffer);
    m_memory.write_far(e.record + field::polygon_normal_buffer, e.polygon_normal_buffer);
    m_memory.write_far(e.record + field::sine_table, e.sine_table);
    m_memory.write_far(e.record + field::cosine_table, e.cosine_table);
    m_memory.write_far(e.record + field::node_key_buffer, e.node_key_buffer);
    m_memory.write_far(e.record + field::node_list_buffer, e.node_list_buffer);
    m_memory.write_far(e.record + field::polygon_key_buffer, e.polygon_key_buffer);
    m_memory.write_far(e.record + field::polygon_index_buffer, e.polygon_index_buffer);
    m_memory.write_far(e.record + field::frame_buffer, e.frame_buffer);
    m_memory.write_far(e.record + field::texture_window, e.texture_window);
    m_memory.write16(e.record + field::texture_handle, word(e.texture_handle));
    return e;
}

}  // namespace lumo3d::client
