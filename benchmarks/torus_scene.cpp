#include "benchmarks/torus_scene.hpp"

#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "generated/lumo3d_com_layout.hpp"
#include "pc98/dos/dos.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d::benchmarks {

namespace {

constexpr FarPtr block_memory = FarPtr::at(0x2000, 0x0000);
constexpr double ring_radius = 120;
constexpr double tube_radius = 50;
constexpr std::int16_t texture_side = 64;
constexpr std::uint8_t flag_textured = 0x08;

std::int16_t rounded(double v) {
    return static_cast<std::int16_t>(std::lround(v));
}

client::ModelDescription torus(Surface surface, FarPtr texture) {
    // Its polygons drawn far to near.
    client::ModelDescription model{.radius = static_cast<std::int32_t>(ring_radius + tube_radius) + 1, .depth_sort = 1};
    std::vector<std::array<double, 3>> points;
    for (int a = 0; a < TorusScene::steps_around; ++a) {
        const double around = 2 * std::numbers::pi * a / TorusScene::steps_around;
        for (int t = 0; t < TorusScene::steps_tube; ++t) {
            const double tube = 2 * std::numbers::pi * t / TorusScene::steps_tube;
            const double r = ring_radius + tube_radius * std::cos(tube);
            points.push_back({r * std::cos(around), tube_radius * std::sin(tube), r * std::sin(around)});
            model.vertices.push_back({rounded(points.back()[0]), rounded(points.back()[1]), rounded(points.back()[2])});
        }
    }
    const auto index = [](int a, int t) {
        return static_cast<std::int16_t>((a % TorusScene::steps_around) * TorusScene::steps_tube +
                                         t % TorusScene::steps_tube);
    };
    for (int a = 0; a < TorusScene::steps_around; ++a) {
        for (int t = 0; t < TorusScene::steps_tube; ++t) {
            const std::int16_t quad[4] = {index(a, t), index(a + 1, t), index(a + 1, t + 1), index(a, t + 1)};
            for (const auto& corners : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
                // Both dots of a frame byte in the colour.
                client::PolygonDescription polygon{.colour = static_cast<std::int8_t>(0x11 * (1 + (a + t) % 15))};
                std::array<double, 3> centre{};
                for (const int c : corners) {
                    polygon.vertex_numbers.push_back(quad[c]);
                    for (int k = 0; k < 3; ++k) {
                        centre[k] += points[static_cast<std::size_t>(quad[c])][static_cast<std::size_t>(k)] / 3;
                    }
                }
                // The normal points into the tube, as a closed solid's must.
                const double around = 2 * std::numbers::pi * (a + 0.5) / TorusScene::steps_around;
                const std::array<double, 3> axis{ring_radius * std::cos(around), 0, ring_radius * std::sin(around)};
                std::array<double, 3> in{axis[0] - centre[0], axis[1] - centre[1], axis[2] - centre[2]};
                const double length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
                polygon.reference_point = {rounded(centre[0]), rounded(centre[1]), rounded(centre[2])};
                polygon.normal = {rounded(1024 * in[0] / length), rounded(1024 * in[1] / length),
                                  rounded(1024 * in[2] / length)};
                if (surface == Surface::textured) {
                    polygon.flags = flag_textured;
                    polygon.texture = texture;
                    const std::uint8_t far_side = texture_side - 1;
                    const std::array<client::TexCoord, 4> square = {
                        client::TexCoord{0, 0}, {far_side, 0}, {far_side, far_side}, {0, far_side}};
                    for (const int c : corners) {
                        polygon.texcoords.push_back(square[static_cast<std::size_t>(c)]);
                    }
                }
                model.polygons.push_back(polygon);
            }
        }
    }
    return model;
}

}  // namespace

TorusScene::TorusScene(Build build, Surface surface) {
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
    const client::BuiltEnvironment environment = m_records->add_environment({512, 1024, 16});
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
    const FarPtr model = m_records->add_model(torus(surface, descriptor));
    // Tilted by 60 degrees about X, 300 in front of the camera.
    const client::BuiltScene scene = m_records->add_scene(client::SceneDescription{
        .roots = {client::NodeDescription{.local_position = {0, 0, 300},
                                          .local_rotation = {{1024, 0, 0, 0, 512, -887, 0, 887, 512}},
                                          .models = {model}}}});
    m_scene = scene.at;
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
