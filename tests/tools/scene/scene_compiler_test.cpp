// Making a scene ready for the service: the polygons' corners, normals, reference points and
// radius, faces split to the polygons' room, meshes split to the service's limits, the limits
// that cannot be split refused with the limit and the fix, and animation in fixed point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "scene/polygon.hpp"
#include "tests/tools/scene/scene_pictures.hpp"
#include "tools/scene/client_memory.hpp"
#include "tools/scene/scene_file.hpp"

namespace lumo3d::tools::scene {
namespace {

// A folder of its own with the files a test writes.
class Files : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("lumo3d_compiler_" + std::to_string(getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(folder / name) << text; }
    CompiledScene compile(const std::string& toml) const {
        return compile_scene(parse_scene_text(toml, folder / "scene.toml"));
    }
};

std::string obj_model(const std::string& extra = "") {
    return "[models.m]\nobj = \"m.obj\"\nscale = 1\n" + extra + "[[node]]\nname = \"n\"\nmodels = [\"m\"]\n";
}

TEST_F(Files, ComputesNormalsIntoTheSolidReferencePointsAndRadius) {
    const CompiledScene s = compile_scene(read_scene_file(scene_data / "obj_cube.toml"));
    ASSERT_EQ(s.models.size(), 1u);
    const client::ModelDescription& m = s.models[0].records;
    EXPECT_EQ(m.radius, 88);
    ASSERT_EQ(m.polygons.size(), 6u);
    // The face toward the viewer (OBJ +z, the service's -z) has its normal pointing away from him.
    EXPECT_EQ(m.polygons[0].normal, (Vector3{0, 0, 1024}));
    EXPECT_EQ(m.polygons[0].reference_point, (Vector3{0, 0, -50}));
    EXPECT_EQ(m.polygons[4].normal, (Vector3{0, -1024, 0}));  // the top
    EXPECT_EQ(m.polygons[0].colour, 0x11);                    // palette colour 1 on both dots
    EXPECT_EQ(s.nodes[0].centre_offset, (Triple{0, 0, 0}));
}

TEST_F(Files, KeepsFlatNgonsToTenCornersAndSplitsTheRest) {
    // A flat 12-gon, a textured hexagon, a bent quad and a face with no area.
    std::string obj;
    for (int i = 0; i < 12; ++i) {
        obj += "v " + std::to_string(100 * std::cos(i * 0.5236)) + " " + std::to_string(100 * std::sin(i * 0.5236)) +
               " 0\n";
    }
    obj += "v 0 0 50\nv 100 0 0\nv 100 100 0\nv 0 100 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\nvt 0.2 0.8\n";
    obj += "f 1 2 3 4 5 6 7 8 9 10 11 12\n";
    obj += "usemtl tex\nf 1/1 3/2 5/3 7/4 9/5 11/6\n";
    obj += "usemtl flat\nf 13 14 15 16\n";
    obj += "f 1 1 2\n";
    write("m.obj", "mtllib m.mtl\n" + obj);
    write("m.mtl", "newmtl tex\nmap_Kd t.png\nnewmtl flat\nKd 1 0 0\n");
    std::filesystem::copy_file(scene_data / "checker.png", folder / "t.png");
    const CompiledScene s = compile(obj_model());
    ASSERT_EQ(s.models.size(), 2u) << "the model after its seal";
    const auto& polygons = s.models[1].records.polygons;
    ASSERT_EQ(polygons.size(), 2u + 2u + 2u);
    EXPECT_EQ(polygons[0].vertex_numbers.size(), 10u);  // the 12-gon: 10 corners, then 4
    EXPECT_EQ(polygons[1].vertex_numbers.size(), 4u);
    EXPECT_EQ(polygons[2].vertex_numbers.size(), 4u);  // the textured hexagon: 4, then 4
    EXPECT_EQ(polygons[3].vertex_numbers.size(), 4u);
    EXPECT_EQ(polygons[2].flags, polygon_flag::textured);
    EXPECT_EQ(polygons[2].texcoords.size(), 4u);
    EXPECT_EQ(polygons[4].vertex_numbers.size(), 3u);  // the bent quad: two triangles
    EXPECT_EQ(s.statistics.split_faces, 3);
    EXPECT_EQ(s.statistics.dropped_polygons, 1);
    EXPECT_EQ(s.warnings.size(), 2u);
}

TEST_F(Files, SplitsABigMeshIntoPartsApartInSpaceEachInANodeOfItsOwn) {
    // 8000 separate triangles over a field of 100 x 80 cells: 24000 vertices, more than four
    // models' worth, in file order row by row.
    std::string obj;
    for (int i = 0; i < 8000; ++i) {
        const int x = (i % 100) * 4, y = (i / 100) * 4;
        obj += "v " + std::to_string(x) + " " + std::to_string(y) + " 0\nv " + std::to_string(x + 3) + " " +
               std::to_string(y) + " 0\nv " + std::to_string(x) + " " + std::to_string(y + 3) + " 0\n";
    }
    for (int i = 0; i < 8000; ++i) {
        obj +=
            "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " + std::to_string(3 * i + 3) + "\n";
    }
    write("m.obj", obj);
    const CompiledScene s = compile(obj_model());
    EXPECT_EQ(s.polygon_count(), 8000);
    ASSERT_EQ(s.models.size(), 8u) << "halved three times: 1000 triangles a part";
    ASSERT_EQ(s.nodes.size(), 9u);
    EXPECT_TRUE(s.nodes[0].models.empty()) << "the node holds its parts as children";
    EXPECT_EQ(s.nodes[0].children.size(), 8u);
    std::vector<std::array<std::int32_t, 4>> boxes;  // low x, low y, high x, high y
    for (std::size_t k = 1; k < s.nodes.size(); ++k) {
        const CompiledNode& part = s.nodes[k];
        EXPECT_EQ(part.parent, 0);
        EXPECT_TRUE(part.split_part);
        EXPECT_EQ(position_at(part, 0), (Triple{0, 0, 0})) << "at the node's origin";
        ASSERT_EQ(part.models.size(), 1u);
        const CompiledModel& m = s.models[static_cast<std::size_t>(part.models[0])];
        EXPECT_EQ(part.name, "m part " + std::to_string(k));
        EXPECT_EQ(m.name, part.name) << "each part's node is named after the part it draws";
        EXPECT_LE(static_cast<int>(m.records.vertices.size()), limit::vertices_per_model);
        EXPECT_LE(static_cast<int>(m.records.polygons.size()), limit::polygons_per_model);
        std::array<std::int32_t, 4> box{32767, 32767, -32767, -32767};
        for (const Vector3& v : m.records.vertices) {
            box = {std::min<std::int32_t>(box[0], v.x), std::min<std::int32_t>(box[1], v.y),
                   std::max<std::int32_t>(box[2], v.x), std::max<std::int32_t>(box[3], v.y)};
        }
        EXPECT_EQ(part.centre_offset, (Triple{(box[0] + box[2]) / 2, (box[1] + box[3]) / 2, 0}));
        boxes.push_back(box);
    }
    // Parts lie apart: no two boxes share more than the gaps between the triangles.
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        for (std::size_t b = a + 1; b < boxes.size(); ++b) {
            const bool apart = boxes[a][2] < boxes[b][0] || boxes[b][2] < boxes[a][0] || boxes[a][3] < boxes[b][1] ||
                               boxes[b][3] < boxes[a][1];
            EXPECT_TRUE(apart) << "parts " << a + 1 << " and " << b + 1 << " overlap";
        }
    }
    EXPECT_NE(std::find(s.warnings.begin(), s.warnings.end(),
                        "model 'm' split into 8 parts that lie apart, each drawn by a node of its own (a model holds "
                        "at most 1872 polygons and 5461 vertices)"),
              s.warnings.end());
}

struct LimitCase {
    const char* what;
    std::string toml;
    const char* message;
};

TEST_F(Files, RefusesWhatDoesNotFitWithTheLimitAndTheFix) {
    write("m.obj", "v 0 0 0\nv 400 0 0\nv 0 400 0\nf 1 2 3\n");
    write("bad.obj", "v 0 0 0\nv 1 0\n");
    write("flat.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n");
    write("notpng.png", "GIF89a, not a PNG");
    const LimitCase cases[] = {
        {"coordinates", "[models.m]\nobj = \"m.obj\"\nscale = 100\n[[node]]\nname = \"n\"\nmodels = [\"m\"]\n",
         "beyond the service's 16-bit vertices (-32767 to 32767): lower 'scale'"},
        {"malformed obj", "[models.m]\nobj = \"bad.obj\"\n[[node]]\nname = \"n\"\nmodels = [\"m\"]\n", "bad.obj:2:1:"},
        {"missing obj", "[models.m]\nobj = \"none.obj\"\n[[node]]\nname = \"n\"\nmodels = [\"m\"]\n",
         "scene.toml:1:1: model 'm': "},
        {"no area", "[models.m]\nobj = \"flat.obj\"\n[[node]]\nname = \"n\"\nmodels = [\"m\"]\n",
         "has no face with an area"},
        {"not a png",
         "[models.m]\nshape = \"cube\"\ntexture = \"notpng.png\"\n[[node]]\nname = \"n\"\nmodels = [\"m\"]\n",
         "notpng.png: the texture is not a PNG, JPEG, TGA or BMP file"},
    };
    for (const LimitCase& c : cases) {
        try {
            compile(c.toml);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SceneError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }
}

TEST_F(Files, RefusesTexturesBeyondExpandedMemory) {
    // 65 textures of 256 rows (or a few fewer) take 4 pages each: 260 pages of the 256 there are.
    std::string toml;
    for (int i = 0; i < 65; ++i) {
        toml += "[models.m" + std::to_string(i) + "]\nshape = \"plane\"\ntexture = \"t.png\"\ntexture_size = [256, " +
                std::to_string(256 - i) + "]\n";
    }
    toml += "[palette]\ndither = false\n";
    for (int i = 0; i < 65; ++i) {
        toml += "[[node]]\nname = \"n" + std::to_string(i) + "\"\nmodels = [\"m" + std::to_string(i) + "\"]\n";
    }
    std::filesystem::copy_file(scene_data / "checker.png", folder / "t.png");
    try {
        compile(toml);
        FAIL() << "accepted";
    } catch (const SceneError& error) {
        EXPECT_NE(std::string(error.what()).find("pages of expanded memory and the machine has 256 (4 MB)"),
                  std::string::npos)
            << error.what();
    }
}

// `count` spheres of 64 x 64 faces (4096 polygons, 4034 vertices each), three to a node.
std::string spheres(int count) {
    std::string toml;
    for (int i = 0; i < count; ++i) {
        toml += "[models.s" + std::to_string(i) + "]\nshape = \"sphere\"\nsegments = 64\nrings = 64\n";
    }
    for (int i = 0; i < count; i += 3) {
        toml += "[[node]]\nname = \"n" + std::to_string(i) + "\"\nmodels = [";
        for (int k = i; k < std::min(count, i + 3); ++k) {
            toml += (k == i ? "\"s" : ", \"s") + std::to_string(k) + "\"";
        }
        toml += "]\n";
    }
    return toml;
}

TEST_F(Files, RefusesAScenePastTheClientMemoryWithWhatItNeedsAndWhatThereIs) {
    // Three spheres: their records fit, but not with the work buffers and the frame buffer. The
    // machine measures the scene before it builds anything, and says what it needs.
    const CompiledScene three = compile(spheres(3));
    const ClientMemoryNeed need = measure_client_memory(three);
    EXPECT_GT(need.bytes, client_area::bytes);
    EXPECT_EQ(need.polygons, three.polygon_count());
    EXPECT_EQ(need.models, 12) << "four parts a sphere";
    try {
        SceneMachine machine(three, native_resident());
        FAIL() << "built";
    } catch (const ClientMemoryShortage& error) {
        EXPECT_EQ(error.need().bytes, need.bytes);
        EXPECT_EQ(std::string(error.what()),
                  (folder / "scene.toml").string() +
                      ": the scene does not fit the client memory of the machine: it needs " +
                      std::to_string(need.bytes) + " bytes (" + std::to_string(need.polygons) + " polygons and " +
                      std::to_string(need.vertices) + " vertices in 12 models, " + std::to_string(need.nodes) +
                      " nodes, with the work buffers and the frame buffer) and there are 524032 (segments 2010h to "
                      "9FFFh); use fewer faces (a coarser mesh, "
                      "fewer segments or rings) or fewer models: lumo3d info shows what each model takes");
    }
    // Twenty: the compiler stops keeping records once the models alone pass the client memory,
    // and counts the rest for the message.
    const CompiledScene one = compile(spheres(1));
    try {
        compile(spheres(20));
        FAIL() << "compiled";
    } catch (const ClientMemoryShortage& error) {
        EXPECT_TRUE(error.need().models_only);
        EXPECT_EQ(error.need().polygons, 20 * one.polygon_count());
        EXPECT_EQ(error.need().vertices, 20 * one.vertex_count());
        std::uint32_t sphere_bytes = 0;
        for (const CompiledModel& m : one.models) {
            sphere_bytes += model_record_bytes(m.records);
        }
        EXPECT_EQ(error.need().bytes, 20 * sphere_bytes) << "every sphere counted";
        EXPECT_NE(std::string(error.what())
                      .find("it needs at least " + std::to_string(error.need().bytes) +
                            " bytes for its models alone (" + std::to_string(error.need().polygons) + " polygons and "),
                  std::string::npos)
            << error.what();
    }
}

TEST_F(Files, BuildsOnlyTheModelsTheNodesUse) {
    // A thousand spheres that no node uses were all built (1.5 GB) before the scene was found not
    // to fit; a model no node uses is not even read.
    std::string toml = spheres(1000);
    toml = toml.substr(0, toml.find("[[node]]"));
    toml += "[models.lost]\nobj = \"no such file.obj\"\n[models.box]\nshape = \"cube\"\n";
    toml += "[[node]]\nname = \"n\"\nmodels = [\"box\"]\n";
    const CompiledScene s = compile(toml);
    ASSERT_EQ(s.models.size(), 1u);
    EXPECT_EQ(s.models[0].name, "box");
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_TRUE(s.warnings[0].starts_with("1001 models are used by no node: left out ('lost', 's0', "))
        << s.warnings[0];
    EXPECT_TRUE(s.warnings[0].ends_with(" and 996 more)")) << s.warnings[0];
    EXPECT_EQ(measure_client_memory(s).bytes, SceneMachine(s, native_resident()).memory_use().client_bytes);
}

TEST_F(Files, KeepsEveryVertexOfAMeshPastSixteenBitIndices) {
    // Corners were once narrowed to 16 bits before the split: from vertex 32768 on they became
    // negative numbers and were read from before the mesh's points.
    for (const int count : {40000, 70000}) {
        std::string obj;
        for (int i = 0; i < count - 3; ++i) {
            obj += "v " + std::to_string(i % 250) + " " + std::to_string(i / 250) + " 0\n";
        }
        obj += "v 300 0 0\nv 0 300 0\nv 0 0 300\n";
        obj += "f " + std::to_string(count - 2) + " " + std::to_string(count - 1) + " " + std::to_string(count) + "\n";
        write("m.obj", obj);
        const CompiledScene s = compile(obj_model());
        ASSERT_EQ(s.models.size(), 1u) << count;
        const client::ModelDescription& m = s.models[0].records;
        EXPECT_EQ(m.vertices, (std::vector<Vector3>{{300, 0, 0}, {0, 300, 0}, {0, 0, -300}})) << count;
        EXPECT_EQ(m.radius, 301) << count;
    }
}

TEST_F(Files, GivesEachOutlineModelANodeThatFunctionZeroPassesBy) {
    // A node of one outline model is an outline node itself; beside filled models an outline
    // model goes to a child of its own. Edges are unshaded, a textured face's in the texture's
    // mean colour (checker.png: black and white squares).
    std::filesystem::copy_file(scene_data / "checker.png", folder / "checker.png");
    const CompiledScene s = compile(
        "[palette]\ncolours = [\"#000000\", \"#ff0000\", \"#880000\", \"#808080\", \"#ffffff\"]\n"
        "[models.lines]\nshape = \"cube\"\ncolour = \"#ff0000\"\nshade = 1\noutline = true\n"
        "[models.solid]\nshape = \"cube\"\ncolour = \"#ff0000\"\nshade = 1\n"
        "[models.boxes]\nshape = \"cube\"\ntexture = \"checker.png\"\noutline = true\n"
        "[[node]]\nname = \"alone\"\nmodels = [\"lines\"]\n"
        "[[node]]\nname = \"mixed\"\nposition = [0, 0, 300]\nmodels = [\"lines\", \"solid\", \"boxes\"]\n");
    ASSERT_EQ(s.nodes.size(), 4u);
    EXPECT_EQ(s.outline_model_count(), 2);
    EXPECT_TRUE(s.nodes[0].outline);
    ASSERT_EQ(s.nodes[0].models.size(), 1u);
    const CompiledModel& lines = s.models[static_cast<std::size_t>(s.nodes[0].models[0])];
    EXPECT_TRUE(lines.outline);
    EXPECT_EQ(lines.records.depth_sort, 1);
    for (const client::PolygonDescription& p : lines.records.polygons) {
        EXPECT_EQ(p.colour, 0x11) << "unshaded, colour 1 on both dots";
    }
    EXPECT_FALSE(s.nodes[1].outline);
    EXPECT_EQ(s.nodes[1].name, "mixed");
    ASSERT_EQ(s.nodes[1].models.size(), 1u);
    const CompiledModel& solid = s.models[static_cast<std::size_t>(s.nodes[1].models[0])];
    EXPECT_FALSE(solid.outline);
    EXPECT_NE(solid.records.polygons[0].colour, solid.records.polygons[4].colour) << "filled faces are shaded";
    EXPECT_EQ(s.nodes[1].children, (std::vector<int>{2, 3}));
    for (const int c : s.nodes[1].children) {
        const CompiledNode& child = s.nodes[static_cast<std::size_t>(c)];
        EXPECT_TRUE(child.outline) << child.name;
        EXPECT_EQ(position_at(child, 0), (Triple{0, 0, 0})) << "at the node's origin";
    }
    EXPECT_EQ(s.nodes[2].name, "mixed outline 1");
    EXPECT_EQ(s.nodes[3].name, "mixed outline 2");
    const CompiledModel& boxes = s.models[static_cast<std::size_t>(s.nodes[3].models[0])];
    EXPECT_EQ(boxes.records.polygons[0].flags & polygon_flag::textured, polygon_flag::textured);
    EXPECT_EQ(boxes.records.polygons[0].colour, 0x33) << "grey, the mean of black and white";
}

TEST_F(Files, CutsTheFacesOfAnOutlineModelToFourCorners) {
    // Five points are all an outline entry holds: a hexagon, filled one polygon, becomes a fan
    // of two quadrilaterals, so that its outline is recorded even when the near plane cuts it.
    std::filesystem::copy_file(scene_data / "hexagon.obj", folder / "m.obj");
    const CompiledScene filled = compile(obj_model());
    ASSERT_EQ(filled.models[0].records.polygons.size(), 1u);
    EXPECT_EQ(filled.models[0].records.polygons[0].vertex_numbers.size(), 6u);
    const CompiledScene outlined = compile(obj_model("outline = true\n"));
    ASSERT_EQ(outlined.models[0].records.polygons.size(), 2u);
    for (const client::PolygonDescription& p : outlined.models[0].records.polygons) {
        EXPECT_EQ(p.vertex_numbers.size(), 4u);
    }
}

TEST_F(Files, JoinsPairsOfTrianglesThatMakeAFlatQuadrilateralWithOneMapping) {
    // A square of two triangles, textured once over it, and the ways a pair may not join.
    const std::string square = "v 0 0 0\nv 100 0 0\nv 100 100 0\nv 0 100 0\n";
    const std::string mapped = "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    struct Case {
        const char* what;
        std::string obj;
        std::string keys;
        std::size_t polygons;
    };
    const Case cases[] = {
        {"a textured square", square + mapped + "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n", "", 1},
        {"a flat square", square + "f 1 2 3\nf 1 3 4\n", "", 1},
        {"join = false", square + "f 1 2 3\nf 1 3 4\n", "join = false\n", 2},
        {"another mapping", square + mapped + "vt 0.5 1\nf 1/1 2/2 3/3\nf 1/1 3/3 4/5\n", "", 2},
        {"bent", "v 0 0 0\nv 100 0 0\nv 100 100 0\nv 0 100 12\nf 1 2 3\nf 1 3 4\n", "", 2},
        {"not convex", "v 0 0 0\nv 100 0 0\nv 30 30 0\nv 0 100 0\nf 1 2 3\nf 1 3 4\n", "", 2},
        {"two colours", "mtllib m.mtl\n" + square + "usemtl a\nf 1 2 3\nusemtl b\nf 1 3 4\n", "", 2},
        {"outline mode", square + "f 1 2 3\nf 1 3 4\n", "outline = true\n", 2},
    };
    write("m.mtl", "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 0 1\n");
    std::filesystem::copy_file(scene_data / "checker.png", folder / "t.png");
    for (const Case& c : cases) {
        write("m.obj", c.obj);
        const CompiledScene s = compile(obj_model(
            c.keys + "seal = false\n" + (c.obj.find("vt") != std::string::npos ? "texture = \"t.png\"\n" : "")));
        ASSERT_EQ(s.models.size(), 1u) << c.what;
        const auto& polygons = s.models[0].records.polygons;
        EXPECT_EQ(polygons.size(), c.polygons) << c.what;
        if (c.polygons == 1) {
            // The square's corners in order round it, its normal into the solid, its middle.
            EXPECT_EQ(polygons[0].vertex_numbers.size(), 4u) << c.what;
            EXPECT_EQ(polygons[0].normal, (Vector3{0, 0, 1024})) << c.what;
            EXPECT_EQ(polygons[0].reference_point, (Vector3{50, 50, 0})) << c.what;
            EXPECT_EQ(s.statistics.joined_triangles, 1) << c.what;
        }
    }
}

TEST_F(Files, FitsTheModelsBoxAboutItsMiddleUnlessTheFilesOriginIsKept) {
    // A box from (100, 0, -40) to (300, 50, 0): off its file's origin.
    write("m.obj", "v 100 0 0\nv 300 0 0\nv 300 50 0\nv 100 50 -40\nf 1 2 3 4\n");
    struct Case {
        const char* keys;
        std::array<std::int16_t, 3> low, high;  // of the model's vertices
    };
    const Case cases[] = {
        {"", {-100, -25, -20}, {100, 25, 20}},               // fit: +-100 about the middle
        {"origin = \"file\"\n", {33, 0, 0}, {100, 17, 13}},  // fit: the file's 300 is 100
        {"scale = 1\n", {100, 0, 0}, {300, 50, 40}},         // the OBJ's z turned round
        {"scale = 1\norigin = \"centre\"\n", {-100, -25, -20}, {100, 25, 20}},
    };
    for (const Case& c : cases) {
        const CompiledScene s = compile("[models.m]\nobj = \"m.obj\"\n" + std::string(c.keys) +
                                        "seal = false\n[[node]]\nname = \"n\"\nmodels = [\"m\"]\n");
        std::array<std::int16_t, 3> low{32767, 32767, 32767}, high{-32767, -32767, -32767};
        for (const Vector3& v : s.models[0].records.vertices) {
            const std::int16_t p[3] = {v.x, v.y, v.z};
            for (std::size_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
        }
        EXPECT_EQ(low, c.low) << c.keys;
        EXPECT_EQ(high, c.high) << c.keys;
    }
}

TEST_F(Files, KeepsTheLargestFlatColourOfASceneInItsPalette) {
    // Three textured boxes beside a floor, large or small: the flat colour that covers most is an
    // entry of the automatic palette as it is, and its faces show that entry on both dots (it was
    // lost among the textures' colours and came out as stripes of two others).
    for (const char* texture : {"bricks.png", "slate.png", "tiles.png"}) {
        std::filesystem::copy_file(example_scenes / "demo" / texture, folder / texture);
    }
    struct Case {
        const char* colour;
        int size;
    };
    const Case cases[] = {{"#6b8e23", 1200}, {"#8b4513", 1200}, {"#4682b4", 60}, {"#b0a090", 300}, {"#223344", 20}};
    for (const Case& c : cases) {
        std::string toml;
        for (const char* texture : {"bricks", "slate", "tiles"}) {
            toml += std::string("[models.") + texture + "]\nshape = \"cube\"\nsize = 100\ntexture = \"" + texture +
                    ".png\"\n[[node]]\nname = \"" + texture + "\"\nmodels = [\"" + texture + "\"]\n";
        }
        toml += "[models.floor]\nshape = \"plane\"\nsize = [" + std::to_string(c.size) + ", 1, " +
                std::to_string(c.size) + "]\ncolour = \"" + c.colour + "\"\n[[node]]\nname = \"floor\"\n" +
                "models = [\"floor\"]\n";
        const CompiledScene s = compile(toml);
        Colour floor{};
        ASSERT_EQ(std::sscanf(c.colour, "#%2hhx%2hhx%2hhx", &floor.red, &floor.green, &floor.blue), 3);
        const PaletteEntry wanted = to_levels(floor);
        const auto entry = std::find(s.palette.begin(), s.palette.begin() + s.palette_used, wanted);
        ASSERT_NE(entry, s.palette.begin() + s.palette_used) << c.colour << " at " << c.size;
        const auto index = static_cast<std::uint8_t>(entry - s.palette.begin());
        const auto model =
            std::find_if(s.models.begin(), s.models.end(), [](const CompiledModel& m) { return m.name == "floor"; });
        ASSERT_NE(model, s.models.end());
        EXPECT_EQ(static_cast<std::uint8_t>(model->records.polygons[0].colour), index | index << 4) << c.colour;
    }
}

TEST(Animation, InterpolatesKeyFramesInFixedPointAndAddsTheSpin) {
    CompiledNode node;
    node.keys = {KeyFrame{0, {0, 0, 0}, {0, 0, 0}}, KeyFrame{3, {10, -10, 7}, {0, 160, 0}},
                 KeyFrame{6, {10, -10, 7}, {0, 0, 0}}};
    node.spin = {8, 0, 0};
    EXPECT_EQ(position_at(node, 1), (Triple{3, -3, 2}));  // truncated toward zero
    EXPECT_EQ(position_at(node, 3), (Triple{10, -10, 7}));
    EXPECT_EQ(position_at(node, 9), (Triple{10, -10, 7}));  // held after the last key
    EXPECT_EQ(angles_at(node, 2), (Triple{16, 106, 0}));
    EXPECT_EQ(angles_at(node, 4), (Triple{32, 107, 0}));  // 160 - 160 / 3, the quotient truncated
}

TEST(Animation, AnglesReachTheServiceAsWholeDegrees) {
    const std::pair<std::int32_t, std::int16_t> cases[] = {{0, 0},    {7, 0},    {8, 1},     {-8, 0},    {-9, 359},
                                                           {5760, 0}, {5768, 1}, {-5760, 0}, {-16, 359}, {24, 2}};
    for (const auto& [units, degrees] : cases) {
        EXPECT_EQ(whole_degrees(units), degrees) << units;
    }
}

}  // namespace
}  // namespace lumo3d::tools::scene
