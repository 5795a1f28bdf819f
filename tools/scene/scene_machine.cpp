#include "tools/scene/scene_machine.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "pc98/display/display_picture.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/expanded_memory.hpp"
#include "pc98/memory_map.hpp"
#include "raster/texture_records.hpp"
#include "resident/host/resident_program.hpp"
#include "resident/resident_data.hpp"
#include "resident/service_environment.hpp"
#include "scene/model.hpp"
#include "scene/outline_list.hpp"
#include "scene/polygon.hpp"
#include "scene/scene.hpp"
#include "scene/scene_node.hpp"
#include "tools/frame_picture.hpp"
#include "tools/scene/client_memory.hpp"
#include "tools/scene/scene_error.hpp"
#include "tools/scene/scene_records.hpp"

namespace lumo3d::tools::scene {

namespace {

constexpr pc98::FarPtr block_memory = pc98::FarPtr::at(0x2000, 0x0000);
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

SceneMachine::SceneMachine(const CompiledScene& scene, const MachineOptions& options) : m_scene(scene), m_light(scene) {
    // Measured before anything is built: a scene too big is refused with what it needs.
    const ClientMemoryNeed need = measure_client_memory(scene);
    if (need.bytes > client_area::bytes) {
        throw ClientMemoryShortage(scene.file, need);
    }
    m_machine = make_fresh_machine(options);
    const std::string resident =
        options.program_folder ? (*options.program_folder / "LUMO3D.COM").string() : std::string("LUMO3D");
    const std::optional<pc98::ExitStatus> installed = m_machine->dos().run_command("LUMO3D");
    if (!installed || installed->code != 0) {
        throw SceneError("the service could not be installed (" + resident + " exited with " +
                         std::to_string(installed ? installed->code : 1) + ")");
    }
    m_records = std::make_unique<client::RecordBuilder>(m_machine->memory(),
                                                        [this](std::uint32_t bytes) { return allocate(bytes); });
    m_client = std::make_unique<client::ServiceClient>(*m_machine, block_memory);
    check_service_answers(resident);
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

    const SceneRecords records =
        build_scene_records(scene, memory, [this](std::uint32_t bytes) { return allocate(bytes); });
    m_scene_record = records.scene;
    m_node_records = records.nodes;
    for (const pc98::FarPtr model : records.models) {
        m_polygon_arrays.push_back(memory.read_far(model + model_field::polygons));
    }
    m_scratch_matrix = records.camera_matrix;
    m_environment = records.environment;
    memory.write16(m_environment.record + service_environment::texture_handle, handle);
    // The outline list: one entry for each polygon of the largest outline-mode model.
    m_outline_capacity = outline_list_capacity(scene);
    if (m_outline_capacity > 0) {
        m_outline_list = allocate(outline_list_bytes(m_outline_capacity));
    }
    m_use.client_bytes = m_layout.used();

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
    if (m_outline_capacity > 0) {
        m_client->set_outline_list(m_outline_list);
    }
}

SceneMachine::~SceneMachine() = default;

// A program that ends with status 0 is not yet the service: before anything is built, a call
// with a known answer must get it (function 32 normalises (3, 4, 0) to (614, 819, 0)).
void SceneMachine::check_service_answers(const std::string& resident) {
    const std::string ran = resident + " ran (exit status 0), but ";
    if (!find_resident_data(*m_machine)) {
        throw SceneError(ran + "left no service on interrupt 7Ah (no resident copy holds the identifier " +
                         resident_identifier + "): it is not this version of LUMO3D");
    }
    pc98::Memory& memory = m_machine->memory();
    const pc98::FarPtr source = block_memory + 0x10, destination = block_memory + 0x18;
    const std::uint16_t question[3] = {3, 4, 0};
    constexpr std::uint16_t unwritten = 0x5A5A;
    for (std::uint16_t i = 0; i < 3; ++i) {
        memory.write16(source + 2u * i, question[i]);
        memory.write16(destination + 2u * i, unwritten);
    }
    try {
        m_client->normalize_vector(source, destination);
    } catch (const std::exception& fault) {
        throw SceneError(ran + "the service on interrupt 7Ah does not answer: " + fault.what());
    }
    const std::int16_t answer[3] = {static_cast<std::int16_t>(memory.read16(destination)),
                                    static_cast<std::int16_t>(memory.read16(destination + 2)),
                                    static_cast<std::int16_t>(memory.read16(destination + 4))};
    if (answer[0] != 614 || answer[1] != 819 || answer[2] != 0) {
        throw SceneError(ran + "the service on interrupt 7Ah does not answer as LUMO3D does (function 32 gave (" +
                         std::to_string(answer[0]) + ", " + std::to_string(answer[1]) + ", " +
                         std::to_string(answer[2]) + ") for (3, 4, 0), not (614, 819, 0))");
    }
}

pc98::FarPtr SceneMachine::allocate(std::uint32_t bytes) {
    const pc98::FarPtr at = m_layout.take(bytes);
    // The measure above lays out the same blocks; a block past a segment is the builders' fault.
    if (bytes > 0x10000 || m_layout.next() > client_area::end) {
        throw SceneError("internal error: a block of " + std::to_string(bytes) +
                         " bytes passes the client memory the scene was measured to fit");
    }
    return at;
}

void SceneMachine::place_node(std::size_t node, std::int32_t frame) {
    const CompiledNode& n = m_scene.nodes[node];
    const pc98::FarPtr at = m_node_records[node];
    m_records->write_long_vector3(at + scene_node_field::local_position, long_vector(position_at(n, frame)));
    m_client->make_rotation_matrix(at + scene_node_field::local_rotation, service_angles(angles_at(n, frame)));
}

void SceneMachine::render_frame(std::int32_t frame) {
    render_frame(frame, scene_camera_at(m_scene, frame));
}

void SceneMachine::render_frame(std::int32_t frame, const CameraPlacement& camera_placement) {
    pc98::Memory& memory = m_machine->memory();
    for (std::size_t i = 0; i < m_scene.nodes.size(); ++i) {
        place_node(i, frame);
    }
    // The view rotation turns world axes into the camera's: the inverse (the transpose) of the
    // rotation that turns the camera by its angles.
    m_client->make_rotation_matrix(m_scratch_matrix, service_angles(camera_placement.angles));
    Matrix3 camera;
    for (std::uint16_t i = 0; i < 9; ++i) {
        camera.m[i] = static_cast<std::int16_t>(memory.read16(m_scratch_matrix + 2u * i));
    }
    m_records->write_matrix3(m_scene_record + scene_field::view_rotation, transposed(camera));
    m_records->write_long_vector3(m_scene_record + scene_field::camera_position,
                                  long_vector(camera_placement.position));
    m_client->make_rotation_matrix(m_scene_record + scene_field::world_rotation, service_angles(m_scene.world_angles));
    if (m_scene.transform == TransformForm::two_stage) {
        m_client->transform_scene_two_stage(m_scene_record);
    } else {
        m_client->transform_scene_camera(m_scene_record);
    }
    if (!m_light.empty()) {
        light_flat_faces();
    }
    m_client->call(ServiceFunction::clear_frame);
    m_client->render_scene(m_scene_record);
    m_client->call(ServiceFunction::transfer_frame);
    if (m_outline_capacity > 0) {
        draw_outlines();
    }
}

// Each lit face's normal into view axes through its node's view rotation, as the service turned
// the node; the light into view axes through the scene's rotations (a light of the world) or as
// it is (of the camera); the colour byte for how much the face looks toward it.
void SceneMachine::light_flat_faces() {
    pc98::Memory& memory = m_machine->memory();
    const auto matrix = [&](pc98::FarPtr at) {
        Rotation m{};
        for (std::uint16_t i = 0; i < 9; ++i) {
            m[i] = static_cast<std::int16_t>(memory.read16(at + 2u * i)) / 1024.0;
        }
        return m;
    };
    const std::array<double, 3> light = light_direction();
    std::array<double, 3> world_light = light;
    if (m_scene.transform == TransformForm::two_stage) {
        world_light = turned(world_light, matrix(m_scene_record + scene_field::world_rotation));
    }
    world_light = turned(world_light, matrix(m_scene_record + scene_field::view_rotation));
    for (std::size_t n = 0; n < m_scene.nodes.size(); ++n) {
        const CompiledNode& node = m_scene.nodes[n];
        std::optional<Rotation> rotation;
        for (const int m : node.models) {
            const CompiledModel& model = m_scene.models[static_cast<std::size_t>(m)];
            if (model.lit.empty()) {
                continue;
            }
            if (!rotation) {
                rotation = matrix(m_node_records[n] + scene_node_field::view_rotation);
            }
            const std::array<double, 3>& toward = model.light == LightKind::camera ? light : world_light;
            for (std::size_t k = 0; k < model.lit.size(); ++k) {
                const client::PolygonDescription& p = model.records.polygons[model.lit[k].polygon];
                const std::array<double, 3> normal = turned(
                    {static_cast<double>(p.normal.x), static_cast<double>(p.normal.y), static_cast<double>(p.normal.z)},
                    *rotation);
                const double facing =
                    std::max(0.0, -(normal[0] * toward[0] + normal[1] * toward[1] + normal[2] * toward[2]) / 1024);
                const pc98::FarPtr at = m_polygon_arrays[static_cast<std::size_t>(m)] +
                                        static_cast<std::uint32_t>(model.lit[k].polygon) * Polygon::size;
                memory.write8(at, m_light.byte(static_cast<std::size_t>(m), k, facing));
            }
        }
    }
}

// Outlines are drawn on the display planes after the frame is there, over the picture. Their
// points are drawing coordinates, as the flat filler's are, and function 33 maps them through the
// same clip window: each corner lands on the dot where the filled polygon's corner would be.
void SceneMachine::draw_outlines() {
    pc98::Memory& memory = m_machine->memory();
    m_client->set_drawing_mode(1);
    for (std::size_t i = 0; i < m_scene.nodes.size(); ++i) {
        const CompiledNode& node = m_scene.nodes[i];
        if (!node.outline) {
            continue;
        }
        const CompiledModel& model = m_scene.models[static_cast<std::size_t>(node.models.front())];
        // A model the depth test drops leaves the list as it was: empty it first.
        memory.write16(m_outline_list + outline_list_field::last_entry, 0xFFFF);
        m_client->draw_node(m_node_records[i]);
        const auto last = static_cast<std::int16_t>(memory.read16(m_outline_list + outline_list_field::last_entry));
        for (std::int32_t e = 0; e <= last && e < m_outline_capacity; ++e) {
            const pc98::FarPtr entry =
                m_outline_list + outline_list_field::entries + static_cast<std::uint32_t>(e) * OutlineEntry::size;
            const auto polygon = static_cast<std::int16_t>(memory.read16(entry + outline_entry_field::polygon_number));
            const auto last_point = static_cast<std::int16_t>(memory.read16(entry + outline_entry_field::last_point));
            if (polygon < 0 || static_cast<std::size_t>(polygon) >= model.records.polygons.size() || last_point < 2 ||
                last_point >= OutlineEntry::point_capacity) {
                continue;
            }
            const auto colour =
                static_cast<std::uint8_t>(model.records.polygons[static_cast<std::size_t>(polygon)].colour);
            const auto point = [&](std::int32_t j) {
                const pc98::FarPtr at =
                    entry + outline_entry_field::points + static_cast<std::uint32_t>(j) * OutlineEntry::point_size;
                return std::pair{static_cast<std::int16_t>(memory.read16(at)),
                                 static_cast<std::int16_t>(memory.read16(at + 2))};
            };
            for (std::int32_t j = 0; j <= last_point; ++j) {
                const auto [x0, y0] = point(j);
                const auto [x1, y1] = point(j == last_point ? 0 : j + 1);
                draw_outline_edge(x0, y0, x1, y1, colour);
            }
        }
    }
    m_client->set_drawing_mode(0);
}

// Function 33 in the colour of a frame byte: the left dot's colour (low nibble) at even dots and
// the right dot's (high nibble) at odd ones, as the transfer shows a filled pixel of that byte.
void SceneMachine::draw_outline_edge(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                                     std::uint8_t colour_byte) {
    pc98::Memory& memory = m_machine->memory();
    const std::int16_t ends[4] = {x0, y0, x1, y1};
    for (std::uint16_t k = 0; k < 4; ++k) {
        memory.write16(block_memory + 2u * k, static_cast<std::uint16_t>(ends[k]));
    }
    constexpr std::uint8_t even_dots = 0xAA, odd_dots = 0x55;
    for (std::uint16_t plane = 0; plane < 4; ++plane) {
        const bool left = ((colour_byte >> plane) & 1) != 0;
        const bool right = ((colour_byte >> (4 + plane)) & 1) != 0;
        memory.write16(block_memory + 8u + 2u * plane,
                       static_cast<std::uint16_t>((left ? even_dots : 0) | (right ? odd_dots : 0)));
    }
    m_client->call(ServiceFunction::draw_plane_line_tiled);
}

pc98::RgbImage SceneMachine::monitor_picture() const {
    return pc98::render_displayed_page(m_machine->display());
}

pc98::RgbImage SceneMachine::frame_buffer_picture() const {
    return render_frame_buffer(m_machine->memory(), m_environment.frame_buffer, m_machine->display());
}

}  // namespace lumo3d::tools::scene
