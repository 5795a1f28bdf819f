#include "benchmarks/torus_scene.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "benchmarks/torus_mesh.hpp"
#include "generated/lumo3d_com_layout.hpp"
#include "pc98/dos/dos.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d::benchmarks {

namespace {

constexpr FarPtr block_memory = FarPtr::at(0x2000, 0x0000);
constexpr std::uint8_t flag_textured = 0x08;
// A model's polygon array lies in one segment.
constexpr int polygons_per_model = 65536 / 35;
constexpr std::size_t models_per_node = 3;

std::int16_t rounded(double v) {
    return static_cast<std::int16_t>(std::lround(v));
}

// The triangles of ring steps [first, first + count) as one model with its own points; the whole
// ring keeps the mesh's own numbering.
client::ModelDescription torus_part(const TorusMesh& mesh, int first, int count, Surface surface, FarPtr texture) {
    // Its polygons drawn far to near.
    client::ModelDescription model{.radius = 171, .depth_sort = 1};
    const int rings = count == mesh.steps_around ? count : count + 1;
    for (int r = 0; r < rings; ++r) {
        for (int t = 0; t < mesh.steps_tube; ++t) {
            const auto& point =
                mesh.points[static_cast<std::size_t>(((first + r) % mesh.steps_around) * mesh.steps_tube + t)];
            model.vertices.push_back({rounded(point[0]), rounded(point[1]), rounded(point[2])});
        }
    }
    const auto local = [&](int point) {
        const int ring = (point / mesh.steps_tube - first + mesh.steps_around) % mesh.steps_around;
        return static_cast<std::int16_t>(ring * mesh.steps_tube + point % mesh.steps_tube);
    };
    for (const TorusTriangle& triangle : mesh.triangles) {
        if (triangle.around < first || triangle.around >= first + count) {
            continue;
        }
        client::PolygonDescription polygon{.colour = static_cast<std::int8_t>(triangle.colour)};
        for (const int point : triangle.points) {
            polygon.vertex_numbers.push_back(local(point));
        }
        polygon.reference_point = {rounded(triangle.centre[0]), rounded(triangle.centre[1]),
                                   rounded(triangle.centre[2])};
        // The normal points into the tube, as a closed solid's must.
        polygon.normal = {rounded(1024 * triangle.inward[0]), rounded(1024 * triangle.inward[1]),
                          rounded(1024 * triangle.inward[2])};
        if (surface == Surface::textured) {
            polygon.flags = flag_textured;
            polygon.texture = texture;
            const std::uint8_t far_side = texture_side - 1;
            const std::array<client::TexCoord, 4> square = {
                client::TexCoord{0, 0}, {far_side, 0}, {far_side, far_side}, {0, far_side}};
            for (const int c : triangle.square_corners) {
                polygon.texcoords.push_back(square[static_cast<std::size_t>(c)]);
            }
        }
        model.polygons.push_back(polygon);
    }
    return model;
}

}  // namespace

TorusScene::TorusScene(Build build, Surface surface, int fineness) {
    const TorusMesh mesh = torus_mesh(fineness);
    const int per_step = 2 * mesh.steps_tube;
    // Equal parts of whole ring steps, as few as the segment allows.
    int parts = (static_cast<int>(mesh.triangles.size()) + polygons_per_model - 1) / polygons_per_model;
    int steps_per_part = (mesh.steps_around + parts - 1) / parts;
    while (steps_per_part * per_step > polygons_per_model) {
        ++parts;
        steps_per_part = (mesh.steps_around + parts - 1) / parts;
    }
    const int rings_per_part = steps_per_part == mesh.steps_around ? steps_per_part : steps_per_part + 1;
    m_triangles = static_cast<int>(mesh.triangles.size());

    // The native resident's machine has no x86 processor: its every remapping of pages (the
    // expanded-memory frame, per textured polygon) would remap the processor's too.
    tools::MachineOptions options{.program_folder = std::nullopt, .x86_processor = false};
    if (build == Build::program) {
        options = {.program_folder = dos_program::folder, .x86_processor = true};
    }
    m_machine = tools::make_fresh_machine(options);
    const auto status = m_machine->dos().run_command("LUMO3D");
    if (!status || status->how != pc98::Termination::resident) {
        throw std::runtime_error("the resident did not install");
    }
    m_client = std::make_unique<client::ServiceClient>(*m_machine, block_memory);
    m_records = std::make_unique<client::RecordBuilder>(m_machine->memory(),
                                                        [this](std::uint32_t bytes) { return allocate(bytes); });
    const client::BuiltEnvironment environment =
        m_records->add_environment({static_cast<std::uint16_t>(std::max(512, rings_per_part * mesh.steps_tube)),
                                    static_cast<std::uint16_t>(std::max(1024, steps_per_part * per_step)), 16});
    m_frame_buffer = environment.frame_buffer;
    pc98::Memory& memory = m_machine->memory();
    pc98::Registers& cpu = m_machine->cpu();
    FarPtr descriptor = FarPtr::none();
    if (surface == Surface::textured) {
        cpu.ax = 0x4300;  // four pages of expanded memory: the filler maps a window of four
        cpu.bx = 4;
        m_machine->interrupt(0x67);
        const std::uint16_t handle = cpu.dx;
        memory.write16(environment.record + 54, handle);
        cpu.ax = 0x4400;  // and show it at physical page 0 to write the texels
        cpu.bx = 0;
        cpu.dx = handle;
        m_machine->interrupt(0x67);
        for (std::uint16_t i = 0; i < texture_side * texture_side; ++i) {
            memory.write8(environment.texture_window + i,
                          static_cast<std::uint8_t>(0x11 * (1 + (i / 8 + i / 512) % 14)));
        }
        descriptor = allocate(6);
        memory.write16(descriptor, texture_side - 1);  // rows of 64 texels from logical page 0
        memory.write16(descriptor + 2, 0);
        memory.write16(descriptor + 4, 0);
    }
    m_client->set_environment(environment.record);
    m_client->call(14);
    m_client->set_projection(256, 0);
    m_client->set_depth_limits(10, 100000);
    std::vector<FarPtr> models;
    for (int first = 0; first < mesh.steps_around; first += steps_per_part) {
        const int count = std::min(steps_per_part, mesh.steps_around - first);
        models.push_back(m_records->add_model(torus_part(mesh, first, count, surface, descriptor)));
    }
    m_models = static_cast<int>(models.size());
    // Tilted by 60 degrees about X, 300 in front of the camera; three models a node.
    client::SceneDescription description;
    for (std::size_t m = 0; m < models.size(); m += models_per_node) {
        const auto end = models.begin() + static_cast<std::ptrdiff_t>(std::min(models.size(), m + models_per_node));
        description.roots.push_back(
            client::NodeDescription{.local_position = {0, 0, 300},
                                    .local_rotation = {{1024, 0, 0, 0, 512, -887, 0, 887, 512}},
                                    .models = {models.begin() + static_cast<std::ptrdiff_t>(m), end}});
    }
    const client::BuiltScene scene = m_records->add_scene(description);
    m_scene = scene.at;
    m_client_bytes = m_next_free - first_free;
}

namespace {

// The frame's pages as a device that keeps their bytes in the machine's RAM and notes each
// write inside the frame.
class RecordingPages final : public pc98::MemoryDevice {
public:
    RecordingPages(pc98::Memory& memory, std::uint32_t frame) : m_ram(memory.ram()), m_frame(frame) {}
    std::uint8_t read8(pc98::LinearAddress a) override { return m_ram[a.value]; }
    void write8(pc98::LinearAddress a, std::uint8_t v) override {
        m_ram[a.value] = v;
        if (a.value >= m_frame && a.value < m_frame + 64000) {
            writes.push_back(static_cast<std::uint16_t>(a.value - m_frame));
        }
    }
    std::vector<std::uint16_t> writes;

private:
    std::uint8_t* m_ram;
    std::uint32_t m_frame;
};

}  // namespace

std::vector<std::uint16_t> TorusScene::recorded_draw() {
    pc98::Memory& memory = m_machine->memory();
    const std::uint32_t frame = m_frame_buffer.linear().value;
    const std::uint32_t first_page = frame >> pc98::Memory::page_shift;
    const std::uint32_t pages = ((frame + 64000 - 1) >> pc98::Memory::page_shift) - first_page + 1;
    RecordingPages recording(memory, frame);
    clear();
    memory.map_device(first_page, pages, recording);
    transform();
    render();
    memory.map_ram(first_page, pages);
    return std::move(recording.writes);
}

FarPtr TorusScene::allocate(std::uint32_t bytes) {
    const std::uint32_t at = m_next_free;
    m_next_free = (m_next_free + bytes + 15) & ~15u;
    if (m_next_free > 0xA0000) {
        throw std::runtime_error("out of client memory");
    }
    for (std::uint32_t i = 0; i < bytes; ++i) {
        m_machine->memory().write8(pc98::LinearAddress(at + i), 0);
    }
    return FarPtr::at(static_cast<std::uint16_t>(at >> 4), 0);
}

}  // namespace lumo3d::benchmarks
