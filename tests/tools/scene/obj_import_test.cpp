// OBJ files: malformed lines refused with line and column; faces kept with their corners; the
// materials and their textures found.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/tools/scene/scene_pictures.hpp"
#include "tools/scene/obj_import.hpp"

namespace lumo3d::tools::scene {
namespace {

struct BadObj {
    const char* text;
    const char* message;
};

const BadObj bad_objs[] = {
    {"v 1 2\n", "m.obj:1:1: 'v' needs 3 numbers"},
    {"v 1 2 3\nv 1 x 3\n", "m.obj:2:5: expected a number, not 'x'"},
    {"v 1 +2 3\n", "m.obj:1:5: expected a number, not '+2'"},
    {"v 1 2 1e999\n", "m.obj:1:7: expected a number, not '1e999'"},
    {"v 1 2 inf\n", "m.obj:1:7: expected a number, not 'inf'"},
    {"v 1 2 0x10\n", "m.obj:1:7: expected a number, not '0x10'"},
    {"v 1 . 3\n", "m.obj:1:5: expected a number, not '.'"},
    {"v 1 2 3e\n", "m.obj:1:7: expected a number, not '3e'"},
    {"v 1 2 3e+\n", "m.obj:1:7: expected a number, not '3e+'"},
    {"v 1 2 3-\n", "m.obj:1:7: expected a number, not '3-'"},
    {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", "m.obj:4:7: face corner '4' names a vertex that is not there (3 v"},
    {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2 3\n", "m.obj:4:3: face corner '1/1'"},
    {"v 0 0 0\nv 1 0 0\nf 1 2\n", "m.obj:3:1: a face needs at least three vertices"},
    {"# fine\n\nvertex 1 2 3\n", "m.obj:3:1: unknown OBJ statement 'vertex'"},
};

TEST(ObjImport, RefusesMalformedLinesWithLineAndColumn) {
    for (const BadObj& bad : bad_objs) {
        try {
            check_obj_text(bad.text, "m.obj");
            ADD_FAILURE() << "accepted: " << bad.text;
        } catch (const SceneError& error) {
            EXPECT_NE(std::string(error.what()).find(bad.message), std::string::npos) << error.what();
        }
    }
}

TEST(ObjImport, AcceptsEveryDecimalForm) {
    EXPECT_NO_THROW(check_obj_text("v .5 1. -2\nv 1e3 -2.5E-3 0.0e+0\nv -0 007 1e-400\n", "m.obj"));
}

TEST(ObjImport, AcceptsNegativeIndicesAndComments) {
    EXPECT_NO_THROW(check_obj_text("v 0 0 0 # a corner\nv 1 0 0\nv 0 1 0\nvt 0 0\nf -3/-1 -2/1 -1/1\n", "m.obj"));
}

TEST(ObjImport, KeepsNgonsAndFindsMaterialTextures) {
    const Mesh crate = read_obj_file(scene_data / "crate.obj");
    ASSERT_EQ(crate.positions.size(), 9u);
    ASSERT_EQ(crate.faces.size(), 9u);
    EXPECT_EQ(crate.faces[0].vertices.size(), 4u);
    EXPECT_EQ(crate.faces[0].texcoords.size(), 4u);
    EXPECT_EQ(crate.faces[5].vertices.size(), 3u);
    EXPECT_TRUE(crate.faces[5].texcoords.empty());
    const MeshMaterial& sides = crate.materials[static_cast<std::size_t>(crate.faces[0].material)];
    ASSERT_TRUE(sides.texture.has_value());
    EXPECT_EQ(sides.texture->filename(), "checker.png");
    EXPECT_EQ(crate.materials[static_cast<std::size_t>(crate.faces[5].material)].colour, (Colour{153, 51, 128}));
    EXPECT_EQ(read_obj_file(scene_data / "hexagon.obj").faces[0].vertices.size(), 6u);
}

TEST(ObjImport, MissingFileAndMissingMaterialLibraryAreErrors) {
    EXPECT_THROW(read_obj_file(scene_data / "missing.obj"), SceneError);
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "lumo3d_no_mtl.obj";
    {
        std::ofstream out(file);
        out << "mtllib absent.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    }
    EXPECT_THROW(read_obj_file(file), SceneError);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace lumo3d::tools::scene
