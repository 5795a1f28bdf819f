// lumo3d render from the command line: the kinds of output, GIF animation, the same bytes from
// LUMO3D.COM as from the native resident, and bad input refused with one message, exit status 1
// and no file left behind.

#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "generated/lumo3d_com_layout.hpp"
#include "tools/png_image.hpp"

namespace lumo3d::tools {
namespace {

const std::filesystem::path data{LUMO3D_SCENE_DATA};

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RenderCommand : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("lumo3d_render_" + std::to_string(getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string errors;

    void SetUp() override { std::filesystem::create_directories(folder / "out"); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs lumo3d with `arguments`; its exit status. Standard error goes to `errors`.
    int lumo3d(const std::string& arguments) {
        const std::filesystem::path error_file = folder / "stderr.txt";
        const std::string command =
            std::string(LUMO3D_PROGRAM) + " " + arguments + " 2>" + error_file.string() + " </dev/null";
        const int status = std::system(command.c_str());
        errors = read_file(error_file);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "out")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void write(const std::string& name, const std::string& text) const { std::ofstream(folder / name) << text; }
};

TEST_F(RenderCommand, WritesOneFrameAsWhatTheMonitorShows) {
    ASSERT_EQ(
        lumo3d("render " + (data / "flat.toml").string() + " -o " + (folder / "out" / "f.png").string() + " --frame 1"),
        0)
        << errors;
    EXPECT_EQ(errors, "");
    const pc98::RgbImage picture = read_png((folder / "out" / "f.png").string());
    EXPECT_EQ(picture.width, 640u);
    EXPECT_EQ(picture.height, 400u);
    ASSERT_EQ(lumo3d("render " + (data / "flat.toml").string() + " -o " + (folder / "out" / "b.png").string() +
                     " --frame-buffer"),
              0);
    EXPECT_EQ(read_png((folder / "out" / "b.png").string()).height, 200u);
    EXPECT_EQ(outputs(), (std::vector<std::string>{"b.png", "f.png"}));
}

TEST_F(RenderCommand, WritesNumberedFrames) {
    ASSERT_EQ(
        lumo3d("render " + (data / "flat.toml").string() + " -q -o " + (folder / "out" / "frame-%02d.png").string()), 0)
        << errors;
    EXPECT_EQ(outputs(), (std::vector<std::string>{"frame-00.png", "frame-01.png", "frame-02.png"}));
    EXPECT_NE(read_file(folder / "out" / "frame-00.png"), read_file(folder / "out" / "frame-02.png"));
}

TEST_F(RenderCommand, WritesALoopingGifAtTheFrameRate) {
    const std::filesystem::path gif = folder / "out" / "a.gif";
    ASSERT_EQ(lumo3d("render " + (data / "flat.toml").string() + " -o " + gif.string()), 0) << errors;
    EXPECT_EQ(errors, "") << "no progress bar where standard error is no terminal";
    int error = 0;
    GifFileType* file = DGifOpenFileName(gif.string().c_str(), &error);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    EXPECT_EQ(file->SWidth, 640);
    EXPECT_EQ(file->SHeight, 400);
    EXPECT_LE(file->SColorMap->ColorCount, 32);
    ASSERT_EQ(file->ImageCount, 3);
    std::vector<int> delays;
    for (int i = 0; i < file->ImageCount; ++i) {
        GraphicsControlBlock control;
        DGifSavedExtensionToGCB(file, i, &control);
        delays.push_back(control.DelayTime);
    }
    EXPECT_EQ(delays, (std::vector<int>{7, 6, 7}));  // 15 a second: 20 hundredths in three frames
    bool loops = false;
    for (int i = 0; i < file->SavedImages[0].ExtensionBlockCount; ++i) {
        const ExtensionBlock& b = file->SavedImages[0].ExtensionBlocks[i];
        loops = loops || (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                          std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0");
    }
    EXPECT_TRUE(loops);
    // Frames after the first hold only what changed: laid over each other they give the last
    // frame as a PNG of it shows it.
    std::vector<pc98::Rgb> canvas(640u * 400u);
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        const GifImageDesc& d = image.ImageDesc;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType c = file->SColorMap->Colors[image.RasterBits[y * d.Width + x]];
                canvas[static_cast<std::size_t>((d.Top + y) * 640 + d.Left + x)] = pc98::Rgb{c.Red, c.Green, c.Blue};
            }
        }
    }
    EXPECT_LT(file->SavedImages[2].ImageDesc.Width * file->SavedImages[2].ImageDesc.Height, 640 * 400);
    DGifCloseFile(file, &error);
    ASSERT_EQ(lumo3d("render " + (data / "flat.toml").string() + " --frame 2 -o " + (folder / "last.png").string()), 0);
    const pc98::RgbImage last = read_png((folder / "last.png").string());
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < 400; ++y) {
        for (std::uint32_t x = 0; x < 640; ++x) {
            differing += last.at(x, y) == canvas[y * 640 + x] ? 0 : 1;
        }
    }
    EXPECT_EQ(differing, 0u);
}

TEST_F(RenderCommand, AnInterruptedRenderLeavesNoFile) {
    const std::string output = (folder / "out" / "slow.gif").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // LUMO3D.COM on the x86 processor takes several seconds for the demo's 90 frames.
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        execl(LUMO3D_PROGRAM, "lumo3d", "render", LUMO3D_SOURCE_DIR "/examples/demo/demo.toml", "-q", "-o",
              output.c_str(), "--path", dos_program::folder, static_cast<char*>(nullptr));
        _exit(127);
    }
    usleep(1500 * 1000);
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    EXPECT_TRUE(outputs().empty());
}

TEST_F(RenderCommand, LumoComGivesTheSameBytes) {
    const std::string scene = (data / "textured.toml").string();
    ASSERT_EQ(lumo3d("render " + scene + " -o " + (folder / "out" / "native.png").string()), 0) << errors;
    ASSERT_EQ(
        lumo3d("render " + scene + " -o " + (folder / "out" / "com.png").string() + " --path " + dos_program::folder),
        0)
        << errors;
    EXPECT_EQ(read_file(folder / "out" / "native.png"), read_file(folder / "out" / "com.png"));
    const std::string flat = (data / "flat.toml").string();
    ASSERT_EQ(lumo3d("render " + flat + " -o " + (folder / "out" / "native.gif").string()), 0) << errors;
    ASSERT_EQ(
        lumo3d("render " + flat + " -o " + (folder / "out" / "com.gif").string() + " --path " + dos_program::folder),
        0);
    EXPECT_EQ(read_file(folder / "out" / "native.gif"), read_file(folder / "out" / "com.gif"));
}

TEST_F(RenderCommand, RefusesBadInputWithOneLineAndNoFile) {
    write("broken.toml", "[camera]\nscale = \n");
    write("badtexture.toml", "[models.m]\nshape = \"cube\"\ntexture = \"" + (data / "notpng.png").string() +
                                 "\"\n[[node]]\nname = \"n\"\nmodels = [\"m\"]\n");
    write("cycle.toml", "[[node]]\nname = \"a\"\nparent = \"b\"\n[[node]]\nname = \"b\"\nparent = \"a\"\n");
    const std::string out = " -o " + (folder / "out" / "x.gif").string();
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {(folder / "missing.toml").string() + out, "missing.toml: cannot read the scene file: No such file"},
        {(folder / "broken.toml").string() + out, "broken.toml:2:9: "},
        {(folder / "badtexture.toml").string() + out, "notpng.png: the texture is not a PNG file"},
        {(folder / "cycle.toml").string() + out, "the nodes form a cycle"},
        {(data / "flat.toml").string() + " -o " + (folder / "nowhere" / "x.gif").string(), "nowhere does not exist"},
        {(data / "flat.toml").string() + " -o " + (folder / "out" / "x.jpg").string(), "cannot tell what to write"},
        {(data / "flat.toml").string() + " -o " + (folder / "out" / "x.png").string() + " --frame 3",
         "--frame 3 is not a frame of the scene (0 to 2)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lumo3d("render " + c.arguments), 1) << c.arguments;
        EXPECT_TRUE(errors.starts_with("lumo3d render: ")) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_TRUE(outputs().empty()) << c.arguments;
    }
}

TEST_F(RenderCommand, InfoTellsWhatTheSceneBecomes) {
    ASSERT_EQ(lumo3d("info " + (data / "textured.toml").string() + " >" + (folder / "info.txt").string()), 0) << errors;
    const std::string info = read_file(folder / "info.txt");
    EXPECT_NE(info.find("polygons:      10\n"), std::string::npos) << info;
    EXPECT_NE(info.find("textures:      1 (4 pages of expanded memory)"), std::string::npos) << info;
    EXPECT_NE(info.find("crate  [crate: 9 polygons"), std::string::npos) << info;
    EXPECT_NE(info.find("client memory: "), std::string::npos) << info;
    EXPECT_EQ(info.find("outline mode:"), std::string::npos) << info;
    EXPECT_EQ(info.find(", outline]"), std::string::npos) << info;
    // Outline-mode models are told, and the node the tool adds for one.
    ASSERT_EQ(lumo3d("info " + (data / "outline.toml").string() + " >" + (folder / "outline.txt").string()), 0)
        << errors;
    const std::string outline = read_file(folder / "outline.txt");
    EXPECT_NE(outline.find("outline mode:  2 models drawn as edges"), std::string::npos) << outline;
    EXPECT_NE(outline.find("edges  [edges: 6 polygons, 8 vertices, radius 88, outline]"), std::string::npos) << outline;
    EXPECT_NE(outline.find("solid  [solid: 6 polygons, 8 vertices, radius 88]\n"), std::string::npos) << outline;
    EXPECT_EQ(lumo3d("info " + (folder / "missing.toml").string()), 1);
}

TEST_F(RenderCommand, InfoShowsWhatAScenePastTheClientMemoryNeedsAndFails) {
    // Spheres of 64 x 64 faces: three fit the client memory but for the buffers, twenty do not fit
    // by far (the compiler stops building their records, and counts them).
    const auto spheres = [](int count) {
        std::string toml;
        for (int i = 0; i < count; ++i) {
            toml += "[models.s" + std::to_string(i) + "]\nshape = \"sphere\"\nsegments = 64\nrings = 64\n";
        }
        for (int i = 0; i < count; ++i) {
            toml += "[[node]]\nname = \"n" + std::to_string(i) + "\"\nmodels = [\"s" + std::to_string(i) + "\"]\n";
        }
        return toml;
    };
    struct Case {
        int spheres;
        const char* shown;   // the line of info's report with the bytes
        const char* stated;  // and how the message gives them
    };
    const Case cases[] = {{3, "client memory: ", "it needs "}, {20, "client memory: at least ", "it needs at least "}};
    for (const Case& c : cases) {
        write("big.toml", spheres(c.spheres));
        EXPECT_EQ(lumo3d("info " + (folder / "big.toml").string() + " >" + (folder / "info.txt").string()), 1);
        const std::string info = read_file(folder / "info.txt");
        const std::size_t at = info.find(c.shown);
        ASSERT_NE(at, std::string::npos) << info;
        const std::string bytes =
            info.substr(at + std::string(c.shown).size(),
                        info.find(' ', at + std::string(c.shown).size()) - at - std::string(c.shown).size());
        EXPECT_NE(info.find(bytes + " bytes of 524032"), std::string::npos) << info;
        EXPECT_NE(info.find("polygons:      "), std::string::npos) << info;
        EXPECT_TRUE(errors.starts_with("lumo3d info: " + (folder / "big.toml").string() +
                                       ": the scene does not fit the client memory of the machine: " + c.stated +
                                       bytes + " bytes"))
            << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        // render says the same, and writes nothing.
        EXPECT_EQ(lumo3d("render " + (folder / "big.toml").string() + " -o " + (folder / "out" / "b.png").string()), 1);
        EXPECT_NE(errors.find(c.stated + bytes + " bytes"), std::string::npos) << errors;
        EXPECT_TRUE(outputs().empty());
    }
}

}  // namespace
}  // namespace lumo3d::tools
