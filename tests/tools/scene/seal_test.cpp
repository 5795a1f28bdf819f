// The seal against pinholes: a textured grid of triangles at several angles and a closed
// textured mesh, rendered by both residents, show no background dot that the picture's border
// cannot reach; with `seal = false` the texture filler's dots along shared edges show hundreds.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <queue>

#include "tests/tools/scene/scene_pictures.hpp"
#include "tests/tools/scene/test_meshes.hpp"
#include "tools/scene/scene_file.hpp"

namespace lumo3d::tools::scene {
namespace {

// Dots of the background colour that the border of the picture cannot reach through others.
std::size_t enclosed_background(const pc98::RgbImage& p, pc98::Rgb background) {
    std::vector<char> reached(static_cast<std::size_t>(p.width) * p.height, 0);
    std::queue<std::pair<std::uint32_t, std::uint32_t>> todo;
    const auto reach = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t i = static_cast<std::size_t>(y) * p.width + x;
        if (reached[i] == 0 && p.at(x, y) == background) {
            reached[i] = 1;
            todo.push({x, y});
        }
    };
    for (std::uint32_t x = 0; x < p.width; ++x) {
        reach(x, 0);
        reach(x, p.height - 1);
    }
    for (std::uint32_t y = 0; y < p.height; ++y) {
        reach(0, y);
        reach(p.width - 1, y);
    }
    while (!todo.empty()) {
        const auto [x, y] = todo.front();
        todo.pop();
        if (x > 0) {
            reach(x - 1, y);
        }
        if (x + 1 < p.width) {
            reach(x + 1, y);
        }
        if (y > 0) {
            reach(x, y - 1);
        }
        if (y + 1 < p.height) {
            reach(x, y + 1);
        }
    }
    std::size_t enclosed = 0;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            enclosed += p.at(x, y) == background && reached[static_cast<std::size_t>(y) * p.width + x] == 0 ? 1 : 0;
        }
    }
    return enclosed;
}

// Light colours only, so that no texel comes near the black background.
pc98::RgbImage texture_picture() {
    pc98::RgbImage t(64, 64);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) {
            t.set(x, y,
                  pc98::Rgb{static_cast<std::uint8_t>(128 + 2 * x), static_cast<std::uint8_t>(128 + 2 * y),
                            static_cast<std::uint8_t>((x / 8 + y / 8) % 2 * 120 + 60)});
        }
    }
    return t;
}

class Seal : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("lumo3d_seal_" + std::to_string(getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        std::filesystem::create_directories(folder);
        write_png((folder / "t.png").string(), texture_picture());
        std::ofstream(folder / "grid.obj") << grid_obj(12, 200);
        // 5120 triangles, some 2500 quadrilaterals once joined: a mesh split in two, whose parts
        // meet along a seam.
        std::ofstream(folder / "ball.obj") << sphere_obj(64, 40, 120);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The enclosed background dots of every case, summed; both residents must draw each alike.
    std::size_t pinholes(bool seal) const {
        std::size_t total = 0;
        for (const char* obj : {"grid.obj", "ball.obj"}) {
            for (const int angle : {0, 20, 35, 50, 70}) {
                // No dithering: no texel then takes the background's palette entry.
                const std::string toml = std::string("[camera]\nposition = [0, 0, -400]\n") +
                                         "[palette]\ndither = false\n[models.m]\nobj = \"" + obj +
                                         "\"\nscale = 1\ntexture = \"t.png\"\nseal = " + (seal ? "true" : "false") +
                                         "\n[[node]]\nname = \"n\"\nangles = [" + std::to_string(angle / 2) + ", " +
                                         std::to_string(angle) + ", " + std::to_string(angle / 3) +
                                         "]\nmodels = [\"m\"]\n";
                const CompiledScene scene = compile_scene(parse_scene_text(toml, folder / "scene.toml"));
                if (std::string(obj) == "ball.obj") {
                    EXPECT_GE(scene.nodes.size(), 3u) << "split";
                }
                SceneMachine native(scene, native_resident());
                native.render_frame(0);
                SceneMachine program(scene, program_resident());
                program.render_frame(0);
                const pc98::RgbImage picture = native.frame_buffer_picture();
                EXPECT_EQ(picture_difference(picture, program.frame_buffer_picture()), "") << obj << " at " << angle;
                const Colour b = shown_colour(scene.palette[0]);
                const std::size_t enclosed = enclosed_background(picture, pc98::Rgb{b.red, b.green, b.blue});
                EXPECT_TRUE(!seal || enclosed == 0) << obj << " at " << angle << ": " << enclosed << " pinholes";
                total += enclosed;
            }
        }
        return total;
    }
};

TEST_F(Seal, LeavesNoPinholeInTexturedMeshesAndTheFillerLeavesHundredsWithout) {
    EXPECT_EQ(pinholes(true), 0u);
    EXPECT_GT(pinholes(false), 500u);
}

TEST_F(Seal, DrawsEachTexturedPieceAfterItsSealInOneNode) {
    // A ball of 7680 triangles: quadrilaterals once joined, and still a mesh split in parts.
    std::ofstream(folder / "big.obj") << sphere_obj(80, 48, 120);
    const CompiledScene s = compile_scene(parse_scene_text(
        "[models.m]\nobj = \"big.obj\"\nscale = 1\ntexture = \"t.png\"\n[models.see]\nshape = \"cube\"\n"
        "texture = \"t.png\"\ntransparent = true\n[[node]]\nname = \"n\"\nmodels = [\"m\", \"see\"]\n",
        folder / "scene.toml"));
    // The ball in parts, each a node of [seal, part]; the see-through cube is not sealed.
    std::size_t sealed_nodes = 0, parts = 0;
    for (const CompiledNode& node : s.nodes) {
        for (std::size_t k = 0; k < node.models.size(); ++k) {
            const CompiledModel& m = s.models[static_cast<std::size_t>(node.models[k])];
            if (!m.seal) {
                continue;
            }
            ++sealed_nodes;
            ASSERT_LT(k + 1, node.models.size()) << "a seal before its model, in " << node.name;
            const CompiledModel& faces = s.models[static_cast<std::size_t>(node.models[k + 1])];
            EXPECT_EQ(m.name, faces.name + " seal");
            ASSERT_EQ(m.records.polygons.size(), faces.records.polygons.size());
            EXPECT_EQ(m.records.depth_sort, 0) << "drawn in array order, under the ordered faces";
            for (std::size_t p = 0; p < faces.records.polygons.size(); ++p) {
                const client::PolygonDescription& seal = m.records.polygons[p];
                const client::PolygonDescription& face = faces.records.polygons[p];
                EXPECT_EQ(seal.flags, 0);
                EXPECT_EQ(seal.vertex_numbers, face.vertex_numbers);
                EXPECT_EQ(seal.reference_point, face.reference_point);
                EXPECT_EQ(seal.normal, face.normal) << "culled when its face is";
            }
            EXPECT_EQ(m.records.vertices, faces.records.vertices);
        }
    }
    for (const CompiledModel& m : s.models) {
        parts += m.name.starts_with("m part ") && !m.seal ? 1 : 0;
    }
    EXPECT_GE(parts, 2u);
    EXPECT_EQ(sealed_nodes, parts);
    std::size_t see_through = 0;
    for (const CompiledModel& m : s.models) {
        see_through += m.name == "see" ? 1 : 0;
        EXPECT_NE(m.name, "see seal");
    }
    EXPECT_EQ(see_through, 1u);
}

TEST_F(Seal, IsLeftOutOfAScenePastTheClientMemoryWithIt) {
    // Two textured spheres of 64 x 64 faces fit the client memory, but not with their seals.
    std::string toml;
    for (const char* name : {"a", "b"}) {
        toml += std::string("[models.") + name +
                "]\nshape = \"sphere\"\nsegments = 64\nrings = 64\ntexture = \"t.png\"\n[[node]]\nname = \"" + name +
                "\"\nmodels = [\"" + name + "\"]\n";
    }
    const CompiledScene s = compile_scene(parse_scene_text(toml, folder / "scene.toml"));
    for (const CompiledModel& m : s.models) {
        EXPECT_FALSE(m.seal) << m.name;
    }
    EXPECT_NE(std::find(s.warnings.begin(), s.warnings.end(),
                        "the seal against pinholes is left out: the scene fits the client memory only without it"),
              s.warnings.end());
    EXPECT_NO_THROW(SceneMachine(s, native_resident()));
    // With one sphere, the seal fits.
    const CompiledScene one =
        compile_scene(parse_scene_text(toml.substr(0, toml.find("[models.b]")), folder / "scene.toml"));
    EXPECT_TRUE(std::any_of(one.models.begin(), one.models.end(), [](const CompiledModel& m) { return m.seal; }));
}

}  // namespace
}  // namespace lumo3d::tools::scene
