// OBJ files: malformed lines refused with line and column; faces kept with their corners; the
// materials and their textures found.

#include <gtest/gtest.h>

#include <unistd.h>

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

TEST(ObjImport, MissingFileIsAnError) {
    EXPECT_THROW(read_obj_file(scene_data / "missing.obj"), SceneError);
}

// A folder of its own for the files a test writes.
class ObjFiles : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("lumo3d_obj_" + std::to_string(getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(folder / "textures"); }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    // The message of the error reading `name` gives, "" when there is none.
    std::string error_of(const std::string& name, MissingMaterials missing = MissingMaterials::are_errors) const {
        try {
            read_obj_file(folder / name, missing);
            return "";
        } catch (const SceneError& error) {
            return error.what();
        }
    }
};

constexpr const char* triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";

// What artists' tools write besides faces: accepted, and what is not drawn told once a kind.
TEST_F(ObjFiles, AcceptsWhatExportersWriteAndTellsWhatIsNotDrawn) {
    write("m.obj", std::string("# exported\no thing\ng part\ns 1\ns off\nmg 1\n") + triangle +
                       "v 1 1 0 0.5 0.5 0.5\nv 2 2 0 1 0 0\nf 1// 2// 3//\nf 1/1/ 2/2/ 3/3/\nf 2/ 4/ 3/\n"
                       "l 1 2\nl 2 3 4\np 1\nusemap tiles\nmaplib a.mpc\ncstype bezier\ncurv 0 1 1 2\n");
    const Mesh mesh = read_obj_file(folder / "m.obj");
    ASSERT_EQ(mesh.faces.size(), 3u);
    EXPECT_EQ(mesh.faces[0].vertices, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(mesh.faces[0].texcoords.empty());
    EXPECT_EQ(mesh.faces[1].texcoords.size(), 3u);
    EXPECT_EQ(mesh.faces[2].vertices, (std::vector<int>{1, 3, 2}));
    const std::string name = (folder / "m.obj").string();
    EXPECT_EQ(
        mesh.warnings,
        (std::vector<std::string>{
            name + ":13: vertex colours ignored (2 lines, the first here): faces take their material's colour",
            name + ":23: 'cstype' ignored (2 lines, the first here): free-form curves and surfaces are not drawn, "
                   "only faces",
            name + ":18: 'l' ignored (2 lines, the first here): lines are not drawn, only faces",
            name + ":22: 'maplib' ignored (1 line, the first here): texture maps come from the materials' "
                   "map_Kd or the scene's 'texture'",
            name + ":20: 'p' ignored (1 line, the first here): points are not drawn, only faces",
            name + ":21: 'usemap' ignored (1 line, the first here): texture maps come from the materials' "
                   "map_Kd or the scene's 'texture'",
        }));
}

// A texture named by a Windows path is found by its file name beside the MTL file, and an MTL
// file named with spaces is one file.
TEST_F(ObjFiles, FindsTexturesByTheirFileNameBesideTheMaterialLibrary) {
    std::filesystem::copy_file(scene_data / "checker.png", folder / "rock.png");
    std::filesystem::copy_file(scene_data / "checker.png", folder / "textures" / "moss.png");
    write("my rock.mtl",
          "newmtl rock\nKd 1 0 0\nmap_Kd C:\\Users\\artist\\textures\\rock.png\n"
          "newmtl moss\nmap_Kd -s 1 1 1 textures\\moss.png\n");
    write("m.obj",
          std::string("mtllib my rock.mtl\n") + triangle + "usemtl rock\nf 1/1 2/2 3/3\nusemtl moss\nf 3 2 1\n");
    const Mesh mesh = read_obj_file(folder / "m.obj");
    EXPECT_TRUE(mesh.warnings.empty());
    ASSERT_EQ(mesh.faces.size(), 2u);
    const MeshMaterial& rock = mesh.materials[static_cast<std::size_t>(mesh.faces[0].material)];
    EXPECT_EQ(rock.name, "rock");
    EXPECT_EQ(rock.colour, (Colour{255, 0, 0}));
    EXPECT_EQ(rock.texture, folder / "rock.png");
    EXPECT_EQ(mesh.materials[static_cast<std::size_t>(mesh.faces[1].material)].texture, folder / "textures/moss.png");
}

// A material library that is not there, a material that no library defines and a texture that is
// not there: errors with their place, or warnings when the scene gives a colour or a texture.
TEST_F(ObjFiles, MissingMaterialsAreErrorsWithTheirPlaceOrWarnings) {
    write("m.mtl", "# materials\nnewmtl wood\nKd 0.5 0.3 0.1\nmap_Kd wood.png\nnewmtl stone\nKd 0.5 0.5 0.5\n");
    write("absent.obj", std::string("mtllib absent.mtl\n") + triangle + "usemtl wood\nf 1 2 3\n");
    write("unknown.obj", std::string("mtllib m.mtl\n") + triangle + "usemtl stone\nf 1 2 3\nusemtl\nf 1 2 3\n" +
                             "usemtl glass\nf 3 2 1\nusemtl glass\nf 1 2 3\n");
    write("none.obj", std::string(triangle) + "usemtl stone\nf 1 2 3\n");
    write("texture.obj", std::string("mtllib m.mtl\n") + triangle + "usemtl wood\nf 1 2 3\n");
    struct Case {
        const char* file;
        std::string message;  // after the file's folder
    };
    const Case cases[] = {
        {"absent.obj",
         "absent.obj:1:8: cannot read the material library 'absent.mtl': there is no such file beside "
         "absent.obj"},
        {"unknown.obj",
         "unknown.obj:12:8: material 'glass' is defined in no material library (its material libraries "
         "are 'm.mtl')"},
        {"none.obj",
         "none.obj:7:8: material 'stone' is defined in no material library (the file names no material "
         "library)"},
        {"texture.obj",
         "m.mtl:4:8: cannot read the texture 'wood.png' of material 'wood': there is no such file "
         "beside m.mtl"},
    };
    for (const Case& c : cases) {
        const std::string expected = (folder / c.message).string();
        EXPECT_EQ(error_of(c.file),
                  expected + "; give the model a 'colour' or 'texture' in the scene to do without it");
        EXPECT_EQ(error_of(c.file, MissingMaterials::are_warnings), "");
        const Mesh mesh = read_obj_file(folder / c.file, MissingMaterials::are_warnings);
        EXPECT_EQ(mesh.warnings, (std::vector<std::string>{expected + ": the scene's colour or texture stands in"}));
        EXPECT_FALSE(mesh.faces.empty());
    }
}

// Files that no OBJ or MTL file can be: refused with one line, whatever bytes they hold, and an
// endless one (a device, a link to one) never read.
TEST_F(ObjFiles, RefusesBinaryFilesAndDevicesInOneLine) {
    write("binary.obj", std::string("v 0 0 0\n\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 24));
    write("escape.obj", "\x1b[2J\x1b]0;title\x07 1 2\n");
    write("dev.obj", std::string("mtllib ../../../../../../../../../../dev/zero\n") + triangle + "f 1 2 3\n");
    std::filesystem::create_symlink("/dev/zero", folder / "zero.obj");
    std::filesystem::create_symlink("/dev/zero", folder / "zero.mtl");
    write("link.obj", std::string("mtllib zero.mtl\n") + triangle + "f 1 2 3\n");
    std::filesystem::create_directory(folder / "folder.obj");
    const std::string place = folder.string() + "/";
    EXPECT_EQ(error_of("binary.obj"),
              place + "binary.obj:4: not an OBJ file: it holds binary data (a zero byte), where an OBJ file is text");
    EXPECT_EQ(error_of("escape.obj"), place + "escape.obj:1:1: unknown OBJ statement '\\x1b[2J\\x1b]0;title\\x07'");
    EXPECT_EQ(error_of("zero.obj"), place + "zero.obj: cannot read the OBJ file: it is a character device, not a file");
    EXPECT_EQ(error_of("folder.obj"), place + "folder.obj: cannot read the OBJ file: it is a folder");
    EXPECT_NE(error_of("dev.obj").find("dev/zero: cannot read the material library: it is a character device, not a "
                                       "file; give the model"),
              std::string::npos)
        << error_of("dev.obj");
    EXPECT_EQ(error_of("link.obj"), place + "link.obj:1:8: " + place +
                                        "zero.mtl: cannot read the material library: it is a character device, not "
                                        "a file; give the model a 'colour' or 'texture' in the scene to do without it");
}

}  // namespace
}  // namespace lumo3d::tools::scene
