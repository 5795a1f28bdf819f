// lumo3d render from the command line: the kinds of output, GIF animation, the same bytes from
// LUMO3D.COM as from the native resident, and bad input refused with one message, exit status 1
// and no file left behind.

#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "generated/lumo3d_com_layout.hpp"
#include "tools/atomic_output.hpp"
#include "tools/png_image.hpp"
#include "tools/render_output.hpp"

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

// A wide number in the name: every frame gets its file (a name cut to 64 bytes lost all but one).
TEST_F(RenderCommand, WritesNumberedFramesOfAnyWidth) {
    write("hundred.toml",
          "[scene]\nframes = 100\n[models.m]\nshape = \"cube\"\n[[node]]\nname = \"n\"\n"
          "models = [\"m\"]\nposition = [0, 0, 300]\nspin = [0, 3, 0]\n");
    ASSERT_EQ(lumo3d("render " + (folder / "hundred.toml").string() + " --frame-buffer -o " +
                     (folder / "out" / "f%099d.png").string()),
              0)
        << errors;
    const std::vector<std::string> names = outputs();
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.front(), "f" + std::string(99, '0') + ".png");
    EXPECT_EQ(names.back(), "f" + std::string(97, '0') + "99.png");
}

// The name of a frame as printf's %d gives it, for every flag and width the pattern takes.
TEST(NumberedOutput, NamesFramesAsPrintfWould) {
    for (const char* conversion : {"%d", "%3d", "%03d", "% d", "% 5d", "%0d", "%99d", "%099d", "% 99d", "%1d"}) {
        for (const int frame : {0, 7, 42, 99999}) {
            std::vector<char> expected(256);
            std::snprintf(expected.data(), expected.size(), conversion, frame);
            EXPECT_EQ(numbered_output(std::filesystem::path("out") / (std::string("a%%") + conversion + ".png"), frame),
                      std::filesystem::path("out") / ("a%%" + std::string(expected.data()) + ".png"))
                << conversion;
        }
    }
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

// Starts lumo3d with `arguments` in the background, standard error to nowhere.
pid_t start_lumo3d(const std::vector<std::string>& arguments) {
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>("lumo3d")};
        for (const std::string& a : arguments) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(LUMO3D_PROGRAM, argv.data());
        _exit(127);
    }
    return child;
}

// How `child` ended, waiting for it at most `seconds`; it is killed after that (status -1).
int end_of(pid_t child, int seconds) {
    int status = 0;
    for (int waited = 0; waited < seconds * 100; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) {
            return status;
        }
        usleep(10 * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// Every signal that ends a program, sent while the output is being written (its hidden temporary
// there): the temporary is removed and the signal ends the program, as it would have.
TEST_F(RenderCommand, ASignalLeavesNoFile) {
    const std::string output = (folder / "out" / "slow.gif").string();
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU}) {
        // LUMO3D.COM on the x86 processor takes several seconds for the demo's 90 frames.
        const pid_t child = start_lumo3d({"render", LUMO3D_SOURCE_DIR "/examples/demo/demo.toml", "-q", "-o", output,
                                          "--path", dos_program::folder});
        ASSERT_GT(child, 0);
        for (int waited = 0; waited < 3000 && outputs().empty(); ++waited) {
            usleep(10 * 1000);
        }
        ASSERT_EQ(outputs().size(), 1u) << "no temporary file appeared";
        EXPECT_TRUE(is_temporary_name(outputs()[0])) << outputs()[0];
        kill(child, s);
        const int status = end_of(child, 20);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == s) << strsignal(s) << ": status " << status;
        EXPECT_TRUE(outputs().empty()) << strsignal(s) << ": " << outputs()[0];
        std::filesystem::remove_all(folder / "out");
        std::filesystem::create_directories(folder / "out");
    }
}

// A scene that never comes (a FIFO nobody writes) waits, and a signal ends the wait at once.
TEST_F(RenderCommand, ASignalEndsTheWaitForTheScene) {
    const std::filesystem::path fifo = folder / "scene.toml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const int s : {SIGINT, SIGTERM}) {
        const pid_t child = start_lumo3d({"render", fifo.string(), "-o", (folder / "out" / "x.png").string()});
        ASSERT_GT(child, 0);
        usleep(300 * 1000);
        kill(child, s);
        const int status = end_of(child, 10);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == s) << strsignal(s) << ": status " << status;
    }
    EXPECT_TRUE(outputs().empty());
    // A scene from a pipe is read as a file is.
    write("flat.toml", read_file(data / "flat.toml"));
    EXPECT_EQ(lumo3d("render /dev/stdin -o " + (folder / "out" / "x.png").string() + " < " +
                     (data / "flat.toml").string() + " 2>&1 | cat"),
              0);
}

// What a killed process left (its number no longer a process's) goes when the next one writes
// beside it; a running process's temporary stays.
TEST_F(RenderCommand, RemovesTemporariesThatKilledRunsLeft) {
    const pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    waitpid(gone, nullptr, 0);
    const std::string stale = ".f.png.lumo3d-" + std::to_string(gone) + "-Ab12Cd";
    const std::string running = ".f.png.lumo3d-" + std::to_string(getpid()) + "-Ab12Cd";
    write("out/" + stale, "half a picture");
    write("out/" + running, "half a picture");
    write("out/.f.png.lumo3d-notanumber-Ab12Cd", "someone else's");
    ASSERT_EQ(lumo3d("render " + (data / "flat.toml").string() + " -o " + (folder / "out" / "f.png").string()), 0)
        << errors;
    std::vector<std::string> left{".f.png.lumo3d-notanumber-Ab12Cd", running, "f.png"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(outputs(), left);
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

// A program in LUMO3D.COM's place that ends with status 0 but gives no service is found out
// before anything is drawn (an empty picture and status 0, before).
TEST_F(RenderCommand, RefusesAProgramFolderWhoseLumoComGivesNoService) {
    const std::pair<const char*, const char*> impostors[] = {
        {"STAYS.COM",
         "ran (exit status 0), but left no service on interrupt 7Ah (no resident copy holds the "
         "identifier lumo3Dsystem0030): it is not this version of LUMO3D\n"},
        {"EXITS.COM", "ran (exit status 0), but left no service on interrupt 7Ah"},
        {"FAKE.COM",
         "ran (exit status 0), but the service on interrupt 7Ah does not answer as LUMO3D does "
         "(function 32 gave (23130, 23130, 23130) for (3, 4, 0), not (614, 819, 0))\n"},
    };
    for (const auto& [program, message] : impostors) {
        std::filesystem::create_directories(folder / "dos");
        std::filesystem::copy_file(std::filesystem::path(LUMO3D_HOSTILE_PROGRAMS) / program,
                                   folder / "dos" / "LUMO3D.COM", std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(lumo3d("render " + (data / "flat.toml").string() + " -o " + (folder / "out" / "x.png").string() +
                         " --path " + (folder / "dos").string()),
                  1)
            << program;
        EXPECT_TRUE(errors.starts_with("lumo3d render: " + (folder / "dos" / "LUMO3D.COM").string() + " " + message))
            << errors;
        EXPECT_TRUE(outputs().empty());
    }
}

TEST_F(RenderCommand, RefusesBadInputWithOneLineAndNoFile) {
    write("broken.toml", "[camera]\nscale = \n");
    write("badtexture.toml", "[models.m]\nshape = \"cube\"\ntexture = \"" + (data / "notpng.png").string() +
                                 "\"\n[[node]]\nname = \"n\"\nmodels = [\"m\"]\n");
    write("garbage.obj", "\x1b[2J\xff\xfe 1 2 3\n\x1b]0;x\x07\n");
    write("binary.obj", std::string("\x7f"
                                    "ELF\x02\x01\x01\0\0\0",
                                    10));
    for (const char* name : {"garbage", "binary"}) {
        write(std::string(name) + ".toml",
              std::string("[models.m]\nobj = \"") + name + ".obj\"\n[[node]]\nname = \"n\"\nmodels = [\"m\"]\n");
    }
    write("cycle.toml", "[[node]]\nname = \"a\"\nparent = \"b\"\n[[node]]\nname = \"b\"\nparent = \"a\"\n");
    const std::string out = " -o " + (folder / "out" / "x.gif").string();
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {(folder / "missing.toml").string() + out, "missing.toml: cannot read the scene file: No such file"},
        {(folder / "broken.toml").string() + out, "broken.toml:2:9: "},
        {(folder / "badtexture.toml").string() + out, "notpng.png: the texture is not a PNG, JPEG, TGA or BMP file"},
        {(folder / "cycle.toml").string() + out, "the nodes form a cycle"},
        {(folder / "garbage.toml").string() + out, "garbage.obj:1:1: unknown OBJ statement '\\x1b[2J\\xff\\xfe'"},
        {(folder / "binary.toml").string() + out, "binary.obj:1: not an OBJ file: it holds binary data"},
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

// Asset files that never end (links to a device) are refused before they are read (an endless
// read, before).
TEST_F(RenderCommand, ConvertChecksNoEndlessAssetFile) {
    ASSERT_EQ(lumo3d("convert " + (data / "flat.toml").string() + " -o " + (folder / "out").string()), 0) << errors;
    for (const char* name : {"SCENE.L3M", "SCENE.L3T", "SCENE.L3P"}) {
        const std::filesystem::path file = folder / "out" / name;
        std::filesystem::rename(file, folder / name);
        std::filesystem::create_symlink("/dev/zero", file);
        EXPECT_EQ(lumo3d("convert --check " + (folder / "out").string()), 1);
        EXPECT_NE(errors.find(file.string() + ": cannot read the "), std::string::npos) << errors;
        EXPECT_NE(errors.find(" file: it is a character device, not a file\n"), std::string::npos) << errors;
        std::filesystem::remove(file);
        std::filesystem::rename(folder / name, file);
    }
    EXPECT_EQ(lumo3d("convert --check " + (folder / "out").string() + " >/dev/null"), 0) << errors;
}

// A texture as PNG, JPEG, TGA or BMP draws the same picture.
TEST_F(RenderCommand, DrawsTexturesOfEveryKindAlike) {
    std::string first;
    for (const char* name : {"checker.png", "checker.jpg", "checker.tga", "checker.bmp"}) {
        write("scene.toml", std::string("[camera]\nposition = [0, 0, -200]\n[palette]\ncolours = [\"#000000\", ") +
                                "\"#ffffff\", \"#ff0000\", \"#00ff00\", \"#0000ff\", \"#808080\"]\ndither = false\n" +
                                "[models.m]\nshape = \"cube\"\ntexture = \"" + (data / name).string() +
                                "\"\n[[node]]\nname = \"n\"\nangles = [20, 30, 0]\nmodels = [\"m\"]\n");
        ASSERT_EQ(lumo3d("render " + (folder / "scene.toml").string() + " -o " + (folder / "out.png").string()), 0)
            << name << ": " << errors;
        const std::string picture = read_file(folder / "out.png");
        if (first.empty()) {
            first = picture;
        }
        EXPECT_EQ(picture, first) << name;
    }
}

// What reading left out is told on standard error, each with its place; --quiet tells nothing.
TEST_F(RenderCommand, TellsTheScenesWarnings) {
    write("m.obj", "v 0 0 0\nv 100 0 0\nv 0 100 0\nf 1// 2// 3//\nl 1 2\n");
    write("clear.png", read_file(data / "clear.png"));  // every pixel see-through
    write("scene.toml",
          "[models.m]\nobj = \"m.obj\"\n[models.c]\nshape = \"cube\"\ntexture = \"clear.png\"\n"
          "[[node]]\nname = \"n\"\nmodels = [\"m\", \"c\"]\n");
    const std::string out = " -o " + (folder / "out" / "x.png").string();
    ASSERT_EQ(lumo3d("render " + (folder / "scene.toml").string() + out), 0) << errors;
    // Models come in the order of their names.
    EXPECT_EQ(errors, "lumo3d render: warning: " + (folder / "scene.toml").string() +
                          ":3:1: " + (folder / "clear.png").string() +
                          ": every pixel of the texture is see-through (alpha below 128), but the model is not "
                          "transparent: its clear pixels' colours are drawn (set transparent = true to see through "
                          "it)\nlumo3d render: warning: " +
                          (folder / "m.obj").string() +
                          ":5: 'l' ignored (1 line, the first here): lines are not drawn, only faces\n");
    ASSERT_EQ(lumo3d("render -q " + (folder / "scene.toml").string() + out), 0) << errors;
    EXPECT_EQ(errors, "");
}

TEST_F(RenderCommand, InfoTellsWhatTheSceneBecomes) {
    ASSERT_EQ(lumo3d("info " + (data / "textured.toml").string() + " >" + (folder / "info.txt").string()), 0) << errors;
    const std::string info = read_file(folder / "info.txt");
    EXPECT_NE(info.find("polygons:      10\n"), std::string::npos) << info;
    // A texture of one page is told as one; the service's window of four pages reaches past it.
    EXPECT_NE(info.find("textures:      1 (1 page; 4 pages of expanded memory, as the service maps four at a time)"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("texels, 1 page (page 0), texel 0 see-through\n"), std::string::npos) << info;
    EXPECT_NE(info.find("crate  [crate: 9 polygons"), std::string::npos) << info;
    EXPECT_NE(info.find("client memory: "), std::string::npos) << info;
    EXPECT_EQ(info.find("outline mode:"), std::string::npos) << info;
    EXPECT_EQ(info.find(", outline]"), std::string::npos) << info;
    // Outline-mode models are told, and the node the tool adds for one.
    ASSERT_EQ(lumo3d("info " + (data / "outline.toml").string() + " >" + (folder / "outline.txt").string()), 0)
        << errors;
    const std::string outline = read_file(folder / "outline.txt");
    EXPECT_NE(outline.find("outline mode:  2 models drawn as edges"), std::string::npos) << outline;
    EXPECT_NE(outline.find("edges  [edges: 6 polygons, 8 vertices, radius 88, 290 bytes, outline]"), std::string::npos)
        << outline;
    EXPECT_NE(outline.find("solid  [solid: 6 polygons, 8 vertices, radius 88, 290 bytes]\n"), std::string::npos)
        << outline;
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
