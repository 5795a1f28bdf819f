// embed_cube [FILE]: a program built on lumo3d. It makes a PC-9801, installs the resident
// service as DOS would (LUMO3D at the prompt), and then, as an application in the machine,
// hands the service an environment, a palette and a scene of one turned cube, renders it
// through interrupt 7Ah and writes the screen the monitor shows to FILE (cube.png).

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "client/record_builder.hpp"
#include "client/service_client.hpp"
#include "pc98/display/display_picture.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/machine.hpp"
#include "resident/host/resident_program.hpp"
#include "tools/png_image.hpp"

namespace {

using lumo3d::pc98::FarPtr;

// Service functions this program calls by number (the rest have typed calls).
constexpr std::uint16_t start_graphics = 14;
constexpr std::uint16_t set_palette_entry = 18;
constexpr std::uint16_t transfer_frame = 100;
constexpr std::uint16_t clear_frame = 101;

// Client memory: the parameter block at 2000:0000, the records from 2100:0000 on.
constexpr FarPtr block = FarPtr::at(0x2000, 0x0000);

class BumpAllocator {
public:
    FarPtr operator()(std::uint32_t bytes) {
        const FarPtr at = FarPtr::at(m_segment, 0);
        m_segment = static_cast<std::uint16_t>(m_segment + (bytes + 15) / 16);
        return at;
    }

private:
    std::uint16_t m_segment = 0x2100;
};

// A cube of side 100 about its centre, each face a flat polygon of one colour; each face's
// normal points into the cube, as a closed solid's must.
lumo3d::client::ModelDescription cube() {
    lumo3d::client::ModelDescription model;
    model.radius = 100;
    model.depth_sort = 1;
    model.vertices = {{-50, -50, -50}, {50, -50, -50}, {50, 50, -50}, {-50, 50, -50},
                      {-50, -50, 50},  {50, -50, 50},  {50, 50, 50},  {-50, 50, 50}};
    struct Face {
        std::int8_t colour;  // two dots: the low nibble's colour code, then the high nibble's
        std::vector<std::int16_t> vertices;
        lumo3d::Vector3 centre;
        lumo3d::Vector3 inward;
    };
    const Face faces[] = {
        {0x11, {0, 1, 2, 3}, {0, 0, -50}, {0, 0, 1024}}, {0x22, {5, 4, 7, 6}, {0, 0, 50}, {0, 0, -1024}},
        {0x33, {4, 0, 3, 7}, {-50, 0, 0}, {1024, 0, 0}}, {0x44, {1, 5, 6, 2}, {50, 0, 0}, {-1024, 0, 0}},
        {0x55, {4, 5, 1, 0}, {0, -50, 0}, {0, 1024, 0}}, {0x66, {3, 2, 6, 7}, {0, 50, 0}, {0, -1024, 0}},
    };
    for (const Face& face : faces) {
        model.polygons.push_back({.colour = face.colour,
                                  .vertex_numbers = face.vertices,
                                  .reference_point = face.centre,
                                  .normal = face.inward});
    }
    return model;
}

int run(const std::string& file) {
    lumo3d::pc98::Machine machine;
    lumo3d::add_resident_program(machine);
    const auto installed = machine.dos().run_command("LUMO3D");
    if (!installed || installed->how != lumo3d::pc98::Termination::resident) {
        std::fprintf(stderr, "embed_cube: LUMO3D did not stay resident\n");
        return 1;
    }

    lumo3d::client::ServiceClient service(machine, block);
    lumo3d::client::RecordBuilder records(machine.memory(), BumpAllocator{});
    service.set_environment(records.add_environment().record);

    service.call(start_graphics);
    // Function 18's block: the colour code, then its red, green and blue levels (0 to 15). (The
    // service writes them to the palette's ports green first, as the hardware takes them.)
    const std::uint16_t palette[][4] = {{0, 0, 0, 0},  {1, 4, 2, 12}, {2, 12, 4, 4},  {3, 10, 10, 2},
                                        {4, 8, 14, 8}, {5, 3, 6, 14}, {6, 15, 15, 15}};
    for (const auto& entry : palette) {
        for (std::uint16_t i = 0; i < 4; ++i) {
            machine.memory().write16(block + static_cast<std::uint32_t>(2 * i), entry[i]);
        }
        service.call(set_palette_entry);
    }
    service.set_projection(300, 0);
    service.set_depth_limits(20, 100000);

    // The cube 260 ahead of the camera, turned 35 degrees about y and 25 about x.
    lumo3d::client::NodeDescription node;
    node.local_position = {0, 0, 260};
    node.local_rotation = {{839, 248, -532, 0, 928, 433, 587, -354, 760}};
    node.models = {records.add_model(cube())};
    const lumo3d::client::BuiltScene scene = records.add_scene({.roots = {node}});
    service.transform_scene_camera(scene.at);

    service.call(clear_frame);
    service.render_scene(scene.at);
    service.call(transfer_frame);

    const lumo3d::pc98::RgbImage screen = lumo3d::pc98::render_displayed_page(machine.display());
    std::uint32_t lit = 0;
    for (std::uint32_t y = 0; y < screen.height; ++y) {
        for (std::uint32_t x = 0; x < screen.width; ++x) {
            lit += screen.at(x, y) == lumo3d::pc98::Rgb{} ? 0 : 1;
        }
    }
    if (lit == 0) {
        std::fprintf(stderr, "embed_cube: the screen stayed black\n");
        return 1;
    }
    lumo3d::tools::write_png(file, screen);
    std::printf("embed_cube: wrote %s, %ux%u, %u dots lit\n", file.c_str(), screen.width, screen.height, lit);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: embed_cube [FILE]\n");
        return 2;
    }
    try {
        return run(argc == 2 ? argv[1] : "cube.png");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "embed_cube: %s\n", error.what());
        return 1;
    }
}
