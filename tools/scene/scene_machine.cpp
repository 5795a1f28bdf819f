#include "tools/scene/scene_machine.hpp"

#include <algorithm>
#include <functional>

#include "pc98/display/display_picture.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/expanded_memory.hpp"
#include "pc98/memory_map.hpp"
#include "raster/texture_records.hpp"
#include "resident/service_environment.hpp"
#include "scene/scene.hpp"
#include "scene/scene_node.hpp"
#include "tools/frame_picture.hpp"
#include "tools/scene/scene_error.hpp"

namespace lumo3d::tools::scene {

namespace {

constexpr pc98::FarPtr block_memory = pc98::FarPtr::at(0x2000, 0x0000);
constexpr std::uint32_t first_record = 0x20100;
constexpr std::uint32_t end_of_client_memory =
    (static_cast<std::uint32_t>(pc98::memory_map::client_last_segment) + 1) * 16;
constexpr std::uint8_t expanded_memory_interrupt = 0x67;

Matrix3 transposed(const Matrix3& m) {
    Matrix3 t;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            t.m[3 * c + r] = m.m[3 * r + c];
        }
    }
    return t;
}

client::Angles service_angles(const Triple& units) {
    return client::Angles{whole_degrees(units[0]), whole_degrees(units[1]), whole_degrees(units[2])};
}

LongVector3 long_vector(const Triple& t) {
    return LongVector3{t[0], t[1], t[2]};
}

}  // namespace

SceneMachine::SceneMachine(const CompiledScene& scene, const MachineOptions& options) : m_scene(scene) {
    m_machine = make_fresh_machine(options);
    const std::optional<pc98::ExitStatus> installed = m_machine->dos().run_command("LUMO3D");
    if (!installed || installed->code != 0) {
        throw SceneError("the service could not be installed (LUMO3D exited with " +
                         std::to_string(installed ? installed->code : 1) + ")");
    }
    m_next_free = first_record;
    m_records = std::make_unique<client::RecordBuilder>(m_machine->memory(),
                                                        [this](std::uint32_t bytes) { return allocate(bytes); });
    m_client = std::make_unique<client::ServiceClient>(*m_machine, block_memory);
    pc98::Memory& memory = m_machine->memory();

    // Expanded memory for the textures, allocated as a client does, and loaded.
    std::uint16_t handle = 0;
    if (!scene.textures.empty()) {
        pc98::Registers& r = m_machine->cpu();
        r.ax = static_cast<std::uint16_t>(pc98::ems_function::allocate << 8);
        r.bx = scene.ems_pages;
        m_machine->interrupt(expanded_memory_interrupt);
        if (r.ah() != pc98::ems_status::ok) {
            throw SceneError(SourcePlace{scene.file}, "the machine's expanded memory cannot hold the textures' " +
                                                          std::to_string(scene.ems_pages) + " pages");
        }
        handle = r.dx;
        for (const CompiledTexture& t : scene.textures) {
            m_machine->expanded_memory().write_pages(handle, t.first_page, t.texels);
        }
    }
    m_use.ems_pages = scene.ems_pages;

    // The records: texture descriptors, models, nodes, the scene.
    std::vector<pc98::FarPtr> descriptors;
    for (const CompiledTexture& t : scene.textures) {
        const pc98::FarPtr at = allocate(texture_descriptor::size);
        memory.fill(at, texture_descriptor::size, 0);
        memory.write16(at + texture_descriptor::row_length_minus_one, static_cast<std::uint16_t>(t.width - 1));
        memory.write16(at + texture_descriptor::first_page, t.first_page);
        descriptors.push_back(at);
    }
    std::vector<pc98::FarPtr> models;
    std::uint16_t most_vertices = 1, most_polygons = 1;
    for (const CompiledModel& m : scene.models) {
        client::ModelDescription records = m.records;
        for (std::size_t k = 0; k < records.polygons.size(); ++k) {
            if (m.polygon_textures[k] >= 0) {
                records.polygons[k].texture = descriptors[static_cast<std::size_t>(m.polygon_textures[k])];
            }
        }
        models.push_back(m_records->add_model(records));
        most_vertices = std::max(most_vertices, static_cast<std::uint16_t>(records.vertices.size()));
        most_polygons = std::max(most_polygons, static_cast<std::uint16_t>(records.polygons.size()));
    }
    const std::function<client::NodeDescription(int)> describe = [&](int index) {
        const CompiledNode& n = scene.nodes[static_cast<std::size_t>(index)];
        client::NodeDescription d;
        d.centre_offset = long_vector(n.centre_offset);
        d.view_centre_offset = d.centre_offset;
        d.depth_sort = n.depth_sort ? 1 : 0;
        for (const int m : n.models) {
            d.models.push_back(models[static_cast<std::size_t>(m)]);
        }
        for (const int c : n.children) {
            d.children.push_back(describe(c));
        }
        return d;
    };
    client::SceneDescription description;
    for (const int root : scene.roots) {
        description.roots.push_back(describe(root));
    }
    // The last root's depth_sort of exactly 1 orders the whole scene far to near; 2 orders only
    // its own models.
    if (!description.roots.empty()) {
        std::int16_t& last = description.roots.back().depth_sort;
        last = scene.painter ? 1 : (last != 0 ? 2 : 0);
    }
    const client::BuiltScene built = m_records->add_scene(description);
    m_scene_record = built.at;
    m_node_records.resize(scene.nodes.size());
    const std::function<void(int, const client::BuiltNode&)> note = [&](int index, const client::BuiltNode& b) {
        m_node_records[static_cast<std::size_t>(index)] = b.at;
        const CompiledNode& n = scene.nodes[static_cast<std::size_t>(index)];
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            note(n.children[i], b.children[i]);
        }
    };
    for (std::size_t i = 0; i < scene.roots.size(); ++i) {
        note(scene.roots[i], built.roots[i]);
    }
    m_scratch_matrix = allocate(Matrix3::size);

    client::EnvironmentCapacity capacity;
    capacity.vertices = most_vertices;
    capacity.polygons = most_polygons;
    capacity.nodes = static_cast<std::uint16_t>(std::max<std::size_t>(1, scene.nodes.size()));
    m_environment = m_records->add_environment(capacity);
    memory.write16(m_environment.record + service_environment::texture_handle, handle);
    m_use.client_bytes = m_next_free - first_record;

    // The set-up calls, once.
    m_client->set_environment(m_environment.record);
    m_client->call(ServiceFunction::start_graphics);
    for (std::uint16_t i = 0; i < 16; ++i) {
        const PaletteEntry& e = scene.palette[i];
        memory.write16(block_memory, i);
        memory.write16(block_memory + 2, e.red);
        memory.write16(block_memory + 4, e.green);
        memory.write16(block_memory + 6, e.blue);
        m_client->call(ServiceFunction::set_palette_entry);
    }
    if (scene.camera.clip_window) {
        for (std::uint16_t i = 0; i < 4; ++i) {
            memory.write16(block_memory + 2u * i, static_cast<std::uint16_t>((*scene.camera.clip_window)[i]));
        }
        m_client->call(ServiceFunction::set_clip_window);
    }
    m_client->set_projection(scene.camera.projection_scale, scene.camera.depth_offset);
    m_client->set_depth_limits(scene.camera.near_distance, scene.camera.far_distance);
}

SceneMachine::~SceneMachine() = default;

pc98::FarPtr SceneMachine::allocate(std::uint32_t bytes) {
    const std::uint32_t at = (m_next_free + 15) & ~15u;
    if (bytes > 0x10000 || at + bytes > end_of_client_memory) {
        throw SceneError(SourcePlace{m_scene.file},
                         "the scene does not fit the client memory of the machine (segments 2000h to 9FFFh, 512 KB): "
                         "use fewer polygons or vertices (lumo3d info tells how many it has)");
    }
    m_next_free = at + std::max<std::uint32_t>(bytes, 1);
    return pc98::FarPtr::at(static_cast<std::uint16_t>(at >> 4), 0);
}

void SceneMachine::place_node(std::size_t node, std::int32_t frame) {
    const CompiledNode& n = m_scene.nodes[node];
    const pc98::FarPtr at = m_node_records[node];
    m_records->write_long_vector3(at + scene_node_field::local_position, long_vector(position_at(n, frame)));
    m_client->make_rotation_matrix(at + scene_node_field::local_rotation, service_angles(angles_at(n, frame)));
}

void SceneMachine::render_frame(std::int32_t frame) {
    pc98::Memory& memory = m_machine->memory();
    for (std::size_t i = 0; i < m_scene.nodes.size(); ++i) {
        place_node(i, frame);
    }
    // The view rotation turns world axes into the camera's: the inverse (the transpose) of the
    // rotation that turns the camera by its angles.
    m_client->make_rotation_matrix(m_scratch_matrix, service_angles(m_scene.camera.angles));
    Matrix3 camera;
    for (std::uint16_t i = 0; i < 9; ++i) {
        camera.m[i] = static_cast<std::int16_t>(memory.read16(m_scratch_matrix + 2u * i));
    }
    m_records->write_matrix3(m_scene_record + scene_field::view_rotation, transposed(camera));
    m_records->write_long_vector3(m_scene_record + scene_field::camera_position, long_vector(m_scene.camera.position));
    m_client->make_rotation_matrix(m_scene_record + scene_field::world_rotation, service_angles(m_scene.world_angles));
    if (m_scene.transform == TransformForm::two_stage) {
        m_client->transform_scene_two_stage(m_scene_record);
    } else {
        m_client->transform_scene_camera(m_scene_record);
    }
    m_client->call(ServiceFunction::clear_frame);
    m_client->render_scene(m_scene_record);
    m_client->call(ServiceFunction::transfer_frame);
}

pc98::RgbImage SceneMachine::monitor_picture() const {
    return pc98::render_displayed_page(m_machine->display());
}

pc98::RgbImage SceneMachine::frame_buffer_picture() const {
    return render_frame_buffer(m_machine->memory(), m_environment.frame_buffer, m_machine->display());
}

}  // namespace lumo3d::tools::scene
