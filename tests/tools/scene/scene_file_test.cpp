// Reading scene files: what a good file gives, and a table of bad ones, each refused with the
// file, line and column and a message that says what was expected.

#include <gtest/gtest.h>

#include <string>

#include "tools/scene/scene_file.hpp"
#include "tools/scene/toml_depth.hpp"

namespace lumo3d::tools::scene {
namespace {

std::string repeated(const std::string& part, const std::string& between, int count) {
    std::string text = part;
    for (int i = 1; i < count; ++i) {
        text += between + part;
    }
    return text;
}

constexpr const char* one_node = "[models.m]\nshape = \"cube\"\n[[node]]\nname = \"a\"\nmodels = [\"m\"]\n";

TEST(SceneFile, GivesDefaultsAndUnits) {
    const SceneDescription s =
        parse_scene_text(std::string(one_node) + "angles = [10.5, -90, 0]\nspin = [0, 0.25, 0]\n", "dir/test.toml");
    EXPECT_EQ(s.frames, 1);
    EXPECT_EQ(s.transform, TransformForm::two_stage);
    EXPECT_EQ(s.camera.projection_scale, 300);
    EXPECT_EQ(s.camera.near_distance, 20);
    EXPECT_EQ(s.camera.far_distance, 100000);
    EXPECT_TRUE(s.palette.automatic);
    ASSERT_EQ(s.nodes.size(), 1u);
    EXPECT_EQ(s.nodes[0].angles, (Triple{168, -1440, 0}));  // sixteenths of a degree
    EXPECT_EQ(s.nodes[0].spin, (Triple{0, 4, 0}));
    ASSERT_EQ(s.models.size(), 1u);
    EXPECT_EQ(s.models[0].scale, 1.0);  // a shape's sizes are model units
}

TEST(SceneFile, PutsParentsBeforeChildren) {
    const SceneDescription s = parse_scene_text(
        "[[node]]\nname = \"c\"\nparent = \"b\"\n[[node]]\nname = \"b\"\nparent = \"a\"\n[[node]]\nname = \"a\"\n",
        "t.toml");
    ASSERT_EQ(s.nodes.size(), 3u);
    EXPECT_EQ(s.nodes[0].name, "a");
    EXPECT_EQ(s.nodes[1].name, "b");
    EXPECT_EQ(s.nodes[2].name, "c");
}

// The order of passes over the file, each taking every node whose parent is placed: b waits for
// a, which comes after it; d follows b in b's pass.
TEST(SceneFile, KeepsTheOrderOfPassesOverTheFile) {
    const SceneDescription s = parse_scene_text(
        "[[node]]\nname = \"b\"\nparent = \"a\"\n[[node]]\nname = \"a\"\n[[node]]\nname = \"c\"\nparent = "
        "\"a\"\n[[node]]\nname = \"d\"\nparent = \"b\"\n[[node]]\nname = \"e\"\n",
        "t.toml");
    std::string order;
    for (const NodeDescription& n : s.nodes) {
        order += n.name;
    }
    EXPECT_EQ(order, "acebd");
}

// A chain of 20,000 nodes, each naming the next as its parent: the worst order for passes over
// the file, which took the cube of the count before (minutes); now it is read at once.
TEST(SceneFile, OrdersALongChainOfNodes) {
    constexpr int count = 20000;
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "[[node]]\nname = \"n" + std::to_string(i) + "\"\n";
        if (i + 1 < count) {
            text += "parent = \"n" + std::to_string(i + 1) + "\"\n";
        }
    }
    const SceneDescription s = parse_scene_text(text, "t.toml");
    ASSERT_EQ(s.nodes.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(s.nodes.front().name, "n19999");
    EXPECT_EQ(s.nodes.back().name, "n0");
    // A cycle at the end of such a chain is found as quickly.
    text += "parent = \"n0\"\n";
    try {
        parse_scene_text(text, "t.toml");
        FAIL() << "a cycle of 20,000 nodes was accepted";
    } catch (const SceneError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("t.toml:1:1: the nodes form a cycle (n0 -> n1 -> n2 -> "))
            << std::string(error.what()).substr(0, 200);
    }
}

// Dots inside strings and comments are not parts of names; a name of 32 parts is the most a file
// may have.
TEST(SceneFile, CountsOnlyTheDotsOfNames) {
    const std::string dots(5000, '.');
    EXPECT_NO_THROW(check_toml_depth("# " + dots + "\n[models.m]\nname = \"" + dots + "\\\"" + dots +
                                         "\"\n[x]\ny = \'\'\'\n" + dots + "\'\'\'\nz = \"\"\"" + dots +
                                         "\"\"\"\n\"a.b\" = 1.5\n" + repeated("x", ".", toml_limit::dotted_parts) +
                                         " = 1\n",
                                     "t.toml"));
}

TEST(SceneFile, ReadsColoursAndKeyFrames) {
    const SceneDescription s = parse_scene_text(
        "[scene]\nframes = 10\n[palette]\ncolours = [\"#000000\", \"#FF8001\"]\n" + std::string(one_node) +
            "[[node.key]]\nframe = 4\nposition = [1, 2, 3]\n[[node.key]]\nframe = 9\nangles = [0, 90, 0]\n",
        "t.toml");
    EXPECT_FALSE(s.palette.automatic);
    ASSERT_EQ(s.palette.colours.size(), 2u);
    EXPECT_EQ(s.palette.colours[1], (Colour{255, 128, 1}));
    ASSERT_EQ(s.nodes[0].keys.size(), 2u);
    EXPECT_EQ(s.nodes[0].keys[1].position, (Triple{1, 2, 3}));  // carried from the key before
    EXPECT_EQ(s.nodes[0].keys[1].angles, (Triple{0, 1440, 0}));
}

TEST(SceneFile, ReadsCameraKeyFramesAsNodeKeys) {
    const SceneDescription s = parse_scene_text(
        "[scene]\nframes = 10\n[camera]\nposition = [0, 50, -300]\nangles = [-10, 0, 0]\n"
        "[[camera.key]]\nframe = 4\nposition = [100, 50, -300]\n[[camera.key]]\nframe = 9\nangles = [0, 45.5, 0]\n" +
            std::string(one_node),
        "t.toml");
    ASSERT_EQ(s.camera.keys.size(), 2u);
    EXPECT_EQ(s.camera.keys[0].frame, 4);
    EXPECT_EQ(s.camera.keys[0].position, (Triple{100, 50, -300}));
    EXPECT_EQ(s.camera.keys[0].angles, (Triple{-160, 0, 0}));       // the camera's own angles
    EXPECT_EQ(s.camera.keys[1].position, (Triple{100, 50, -300}));  // carried from the key before
    EXPECT_EQ(s.camera.keys[1].angles, (Triple{0, 728, 0}));
}

TEST(SceneFile, ReadsTheOutlineFlagOfAModel) {
    const SceneDescription s =
        parse_scene_text("[models.e]\nshape = \"cube\"\noutline = true\n" + std::string(one_node), "t.toml");
    ASSERT_EQ(s.models.size(), 2u);
    EXPECT_TRUE(s.models[0].outline);
    EXPECT_FALSE(s.models[1].outline);
}

struct BadFile {
    const char* what;
    std::string text;
    const char* message;  // the whole of what() must start with "t.toml:" and contain this
};

const BadFile bad_files[] = {
    {"malformed TOML", "[camera\n", "t.toml:1:8: "},
    {"unknown key", std::string(one_node) + "postion = [1, 2, 3]\n", "t.toml:6:1: unknown key 'postion' in a [[node]]"},
    {"wrong type", "[camera]\nscale = \"big\"\n" + std::string(one_node), "t.toml:2:9: 'scale' must be a whole number"},
    {"out of range", "[camera]\nscale = 0\n" + std::string(one_node), "'scale' is 0; it must lie from 1 to 32767"},
    {"near behind the eye", "[camera]\nnear = 0\n" + std::string(one_node), "near + eye must be 1 or more"},
    {"bad colour", "[palette]\ncolours = [\"red\"]\n" + std::string(one_node),
     "t.toml:2:12: 'colours' must be a colour"},
    {"too many colours",
     "[palette]\ncolours = [" +
         [] {
             std::string c;
             for (int i = 0; i < 17; ++i) {
                 c += std::string(i ? ", " : "") + "\"#000000\"";
             }
             return c;
         }() +
         "]\n" + one_node,
     "1 to 16 colours"},
    {"no nodes", "[camera]\n", "t.toml: the scene has no nodes"},
    {"unknown model", "[[node]]\nname = \"a\"\nmodels = [\"nothing\"]\n",
     "uses model 'nothing', which no [models.nothing]"},
    {"four models", "[models.m]\nshape = \"cube\"\n[[node]]\nname = \"a\"\nmodels = [\"m\", \"m\", \"m\", \"m\"]\n",
     "t.toml:5:10: a node holds at most three models"},
    {"unknown shape", "[models.m]\nshape = \"cone\"\n[[node]]\nname = \"a\"\n", "t.toml:2:9: unknown shape 'cone'"},
    {"obj and shape", "[models.m]\nshape = \"cube\"\nobj = \"x.obj\"\n[[node]]\nname = \"a\"\n", "either 'obj'"},
    {"unknown parent", "[[node]]\nname = \"a\"\nparent = \"b\"\n", "names the parent 'b', which is no node"},
    {"same name twice", "[[node]]\nname = \"a\"\n[[node]]\nname = \"a\"\n", "t.toml:3:1: a second node named 'a'"},
    {"cycle",
     "[[node]]\nname = \"a\"\nparent = \"c\"\n[[node]]\nname = \"b\"\nparent = \"a\"\n[[node]]\nname = \"c\"\nparent = "
     "\"b\"\n",
     "the nodes form a cycle (a -> c -> b -> a)"},
    {"node its own parent", "[[node]]\nname = \"a\"\nparent = \"a\"\n", "the nodes form a cycle (a -> a)"},
    {"key past the end", std::string(one_node) + "[[node.key]]\nframe = 1\n", "t.toml:7:9: key frame 1 lies past"},
    {"keys out of order",
     "[scene]\nframes = 9\n" + std::string(one_node) + "[[node.key]]\nframe = 5\n[[node.key]]\nframe = 3\n",
     "key frames must come in increasing frame order"},
    {"camera key past the end", "[[camera.key]]\nframe = 1\n" + std::string(one_node),
     "t.toml:2:9: key frame 1 lies past"},
    {"camera keys out of order",
     "[scene]\nframes = 9\n[[camera.key]]\nframe = 5\n[[camera.key]]\nframe = 5\n" + std::string(one_node),
     "t.toml:6:9: key frames must come in increasing frame order"},
    {"camera key without frame", "[[camera.key]]\nposition = [1, 2, 3]\n" + std::string(one_node),
     "every [[camera.key]] needs a 'frame'"},
    {"camera key misspelt",
     "[scene]\nframes = 3\n[[camera.key]]\nframe = 1\nangle = [1, 2, 3]\n" + std::string(one_node),
     "t.toml:5:1: unknown key 'angle' in a [[camera.key]]"},
    {"camera key not a table", "[camera]\nkey = 3\n" + std::string(one_node), "written [[camera.key]]"},
    {"outline not a flag", "[models.e]\nshape = \"cube\"\noutline = 1\n" + std::string(one_node),
     "t.toml:3:11: 'outline' must be true or false"},
    {"outline of an unordered model",
     "[models.e]\nshape = \"cube\"\noutline = true\ndepth_sort = false\n" + std::string(one_node),
     "t.toml:4:14: 'depth_sort = false' cannot go with 'outline = true'"},
    {"clip window upside down", "[camera]\nclip = [100, 100, 50, 200]\n" + std::string(one_node), "left < right"},
    // Nesting that the parser followed until the stack ran out: every command crashed.
    {"table name of 31,000 parts", std::string(one_node) + "[" + repeated("t", ".", 31000) + "]\n",
     "t.toml:6:66: a key or table name of more than 32 dotted parts"},
    {"dotted key of 40,000 parts", repeated("a", ".", 40000) + " = 1\n" + one_node,
     "t.toml:1:65: a key or table name of more than 32 dotted parts"},
    {"quoted parts in an inline table", "x = {" + repeated("'q'", " . ", 33) + " = 1}\n" + one_node,
     "t.toml:1:198: a key or table name of more than 32"},
    {"arrays in arrays", "x = " + std::string(10000, '[') + "\n" + one_node,
     "t.toml:1:37: arrays and inline tables nested more than 32"},
    {"inline tables in inline tables", "x = " + repeated("{a=", "", 100) + "\n" + one_node,
     "t.toml:1:101: arrays and inline tables nested more than 32"},
};

class BadSceneFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadSceneFile, IsRefusedWithWhereAndWhat) {
    try {
        parse_scene_text(GetParam().text, "t.toml");
        FAIL() << "accepted";
    } catch (const SceneError& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("t.toml:")) << message;
        EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << "one line: " << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSceneFile, ::testing::ValuesIn(bad_files), [](const auto& test) {
    std::string name = test.param.what;
    for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
});

TEST(SceneFile, MissingFileNamesItAndWhy) {
    try {
        read_scene_file("/nonexistent/scene.toml");
        FAIL();
    } catch (const SceneError& error) {
        EXPECT_STREQ(error.what(), "/nonexistent/scene.toml: cannot read the scene file: No such file or directory");
    }
}

TEST(SceneFile, HelpHasAnExampleThatReads) {
    const std::string help = scene_format_help();
    const std::size_t example = help.find("Example:\n");
    ASSERT_NE(example, std::string::npos);
    std::string text;
    std::size_t at = example + 9;
    while (at < help.size()) {
        std::size_t end = help.find('\n', at);
        const std::string line = help.substr(at, end - at);
        text += line.size() > 2 ? line.substr(2) + "\n" : "\n";
        at = end + 1;
    }
    const SceneDescription s = parse_scene_text(text, "example.toml");
    EXPECT_EQ(s.nodes.size(), 2u);
    EXPECT_EQ(s.frames, 30);
}

}  // namespace
}  // namespace lumo3d::tools::scene
