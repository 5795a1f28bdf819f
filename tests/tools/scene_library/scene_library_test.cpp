// The scene library as a program built on lumo3d uses it: the pictures and files it makes are
// those of `lumo3d render`, byte for byte, with either resident; scenes load from a file, a
// folder or text; and everything wrong leaves it as one scenes::Error that names the fault.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "generated/lumo3d_com_layout.hpp"
#include "tools/render_output.hpp"
#include "tools/scene_library/scene.hpp"

namespace lumo3d::scenes {
namespace {

// Loads a Scene, draws it with a Renderer or animation_gif, and compares the result with an
// independent source: the files render_to_files writes, a second Renderer set up another way, or a
// GIF read back with giflib. Each test has a fresh folder from the fixture, which takes the
// command's output and any scene files the test makes up. Faults are provoked through error_of,
// which turns the thrown Error into its message. A Renderer is reused for several frames within a
// test, so the tests also show that one render leaves nothing behind for the next.
const std::filesystem::path scene_data{LUMO3D_SCENE_TEST_DIR "/data"};
const std::filesystem::path demo_scene{LUMO3D_SOURCE_DIR "/examples/demo/demo.toml"};

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SceneLibrary : public ::testing::Test {
protected:
    // The process number and the test's name together keep tests apart, whether they run in one
    // process or in several at once.
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("lumo3d_scene_library_" + std::to_string(getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // What `lumo3d render SCENE -o OUT [--frame N]` writes.
    std::vector<std::uint8_t> rendered_by_command(const std::filesystem::path& scene, const std::string& output,
                                                  std::optional<std::int32_t> frame) const {
        tools::RenderRequest request;
        request.scene = scene;
        request.output = folder / output;
        request.frame = frame;
        request.quiet = true;
        // The command's work is called in this process, without starting a program. On failure the
        // status is recorded here, and an output that was never written reads back as no bytes, so
        // the caller's comparison fails as well.
        EXPECT_EQ(tools::render_to_files(request, "lumo3d render"), 0);
        return file_bytes(request.output);
    }
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the caller goes on.
    void write(const std::string& name, const std::string& text) const { std::ofstream(folder / name) << text; }
};

// The message of the scenes::Error that `work` throws, "" when it throws none.
template <class Work>
std::string error_of(Work&& work) {
    // Only the library's own Error is turned into text. Anything else thrown escapes and fails the
    // test, which holds the library to its one error type.
    try {
        work();
    } catch (const Error& error) {
        return error.what();
    }
    return "";
}

TEST_F(SceneLibrary, APictureIsTheOneTheRenderCommandWrites) {
    const Scene scene = Scene::load(demo_scene);
    Renderer renderer(scene);
    renderer.render(30);
    // Compares encoded bytes, not dots, so both ways must also agree in how they write the PNG.
    EXPECT_EQ(png_bytes(renderer.screen()), rendered_by_command(demo_scene, "demo.png", 30));
    const Picture screen = renderer.screen();
    EXPECT_EQ(screen.width, 640u);
    EXPECT_EQ(screen.height, 400u);
    // Frames in any order: frame 30 again after another gives the same picture.
    renderer.render(3);
    // Shows that the two frames differ; without this, the last comparison would pass even if
    // render did nothing.
    EXPECT_NE(renderer.screen(), screen);
    renderer.render(30);
    EXPECT_EQ(renderer.screen(), screen);
}

TEST_F(SceneLibrary, LumoComDrawsTheNativeResidentsPicture) {
    const Scene scene = Scene::load(scene_data / "textured.toml");
    Renderer native(scene);
    RenderOptions options;
    // The program folder is the only difference between the two renderers: with it set, LUMO3D.COM
    // is loaded from there, and without it the native resident draws.
    options.program_folder = std::filesystem::path(dos_program::folder);
    Renderer program(scene, options);
    native.render(0);
    program.render(0);
    EXPECT_EQ(program.screen(), native.screen());
    EXPECT_EQ(program.frame_buffer(), native.frame_buffer());
}

TEST_F(SceneLibrary, ColourCodesShowThePicture) {
    const Scene scene = Scene::load(scene_data / "flat.toml");
    Renderer renderer(scene);
    renderer.render(2);
    const PalettePicture codes = renderer.screen_codes();
    EXPECT_EQ(codes.palette, renderer.palette());
    // Looking each code up in the palette must give back the very dots of the RGB picture.
    EXPECT_EQ(codes.to_rgb(), renderer.screen());
    const PalettePicture frame = renderer.frame_buffer_codes();
    EXPECT_EQ(frame.width, 640u);
    // The frame buffer has 200 rows where the screen picture has 400.
    EXPECT_EQ(frame.height, 200u);
    EXPECT_EQ(frame.to_rgb(), renderer.frame_buffer());
    // The scene gives eight colours; entries 8 to 15 are black as the background is, and a black
    // dot is code 0, the lowest that shows it.
    std::set<std::uint8_t> used(codes.codes.begin(), codes.codes.end());
    // At least four codes in use rules out a blank picture. The set is sorted, so its last element
    // is the highest code and its first the lowest.
    EXPECT_GE(used.size(), 4u);
    EXPECT_LT(*used.rbegin(), 8);
    EXPECT_EQ(*used.begin(), 0);
    EXPECT_EQ(scene.summary().palette, renderer.palette());
}

TEST_F(SceneLibrary, TheAnimationIsTheGifTheRenderCommandWrites) {
    const Scene scene = Scene::load(scene_data / "flat.toml");
    std::vector<std::int32_t> progress;
    AnimationRequest request;
    request.progress = [&](std::int32_t done, std::int32_t total) {
        // The total is the scene's three frames, and the count passed is of frames done, so it
        // runs from 1 to 3 and not from 0.
        EXPECT_EQ(total, 3);
        progress.push_back(done);
    };
    EXPECT_EQ(animation_gif(scene, request), rendered_by_command(scene_data / "flat.toml", "flat.gif", std::nullopt));
    EXPECT_EQ(progress, (std::vector<std::int32_t>{1, 2, 3}));

    // Frames 1 to 2: two frames, the first of them frame 1's picture.
    request.first = 1;
    // The callback above expects a total of 3, which would fail for this shorter run.
    request.progress = {};
    const std::vector<std::uint8_t> gif = animation_gif(scene, request);
    // Written out because giflib opens it by path here.
    write("part.gif", std::string(gif.begin(), gif.end()));
    int error = 0;
    GifFileType* file = DGifOpenFileName((folder / "part.gif").c_str(), &error);
    ASSERT_NE(file, nullptr);
    // Reads in all images; the image count and the saved images are filled only by this.
    ASSERT_EQ(DGifSlurp(file), GIF_OK);
    EXPECT_EQ(file->ImageCount, 2);
    EXPECT_EQ(file->SWidth, 640);
    EXPECT_EQ(file->SHeight, 400);
    Renderer renderer(scene);
    renderer.render(1);
    const Picture first = renderer.screen();
    const SavedImage& image = file->SavedImages[0];
    const ColorMapObject* colours = file->SColorMap;
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < first.height; ++y) {
        for (std::uint32_t x = 0; x < first.width; ++x) {
            // The raster holds one palette index a dot, row after row: in a picture 640 wide, the
            // dot at x 5, y 2 is index 1285.
            const GifColorType& c = colours->Colors[image.RasterBits[y * first.width + x]];
            // Differences are counted, not expected dot by dot, so that a wrong picture gives one
            // failure and not up to 256000.
            differing += Colour{c.Red, c.Green, c.Blue} == first.at(x, y) ? 0 : 1;
        }
    }
    // Frees the images and the colour map, so it must follow the loop, which reads both through
    // references into the file.
    DGifCloseFile(file, &error);
    EXPECT_EQ(differing, 0u);
}

TEST_F(SceneLibrary, AViewersCameraSeesWhatTheSceneFileWouldShowFromThere) {
    const Scene scene = Scene::load(scene_data / "flat.toml");
    // Camera angles are in sixteenths of a degree: the file's -8 degrees is -128 here, and the 5.5
    // used further down is 88.
    EXPECT_EQ(scene.camera_at(0), (Camera{{0, 60, -320}, {-8 * 16, 0, 0}}));
    Renderer renderer(scene);
    renderer.render(2);
    const Picture own = renderer.screen();
    // Passing the scene's own camera explicitly must change nothing.
    renderer.render(2, scene.camera_at(2));
    EXPECT_EQ(renderer.screen(), own);

    // The same scene with its camera elsewhere in the file.
    std::ifstream in(scene_data / "flat.toml");
    // The extra brackets keep this from being read as the declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string camera = "position = [0, 60, -320]\nangles = [-8, 0, 0]";
    // Stops the test if the data file's camera was edited, since replacing at npos would throw.
    ASSERT_NE(text.find(camera), std::string::npos);
    text.replace(text.find(camera), camera.size(), "position = [40, 90, -300]\nangles = [-12, 5.5, 0]");
    // No moved.toml has to exist; the name only places the text beside the data files it refers
    // to. The Scene is a temporary gone after this statement, so the Renderer has to keep what it
    // needs from it.
    Renderer moved(Scene::from_text(text, scene_data / "moved.toml"));
    moved.render(2);
    renderer.render(2, Camera{{40, 90, -300}, {-12 * 16, 88, 0}});
    EXPECT_EQ(renderer.screen(), moved.screen());
    // Rules out that both pictures match merely because the camera was ignored.
    EXPECT_NE(renderer.screen(), own);
    // The scene's camera again: nothing of the viewer's stays.
    renderer.render(2);
    EXPECT_EQ(renderer.screen(), own);
}

TEST_F(SceneLibrary, LoadsTheOneSceneFileOfAFolder) {
    std::filesystem::copy(scene_data / "flat.toml", folder / "flat.toml");
    // The scene's model is looked up beside the scene file, so it has to be copied along.
    std::filesystem::copy(scene_data / "hexagon.obj", folder / "hexagon.obj");
    const Scene scene = Scene::load(folder);
    EXPECT_EQ(scene.file(), folder / "flat.toml");
    EXPECT_EQ(scene.frames(), 3);

    // The capital extension must count as a scene file too, making two in the folder.
    write("other.TOML", "[scene]\n");
    EXPECT_EQ(error_of([&] { Scene::load(folder); }),
              folder.string() + " holds 2 scene files (flat.toml, other.TOML): name the one to load");
    std::filesystem::create_directory(folder / "empty");
    EXPECT_EQ(error_of([&] { Scene::load(folder / "empty"); }),
              (folder / "empty").string() + " holds no scene file (*.toml)");
}

TEST_F(SceneLibrary, ASceneFromTextTakesItsFilesBesideTheNameItIsGiven) {
    const std::string text =
        "[scene]\nframes = 4\n[models.hex]\nobj = \"hexagon.obj\"\nscale = 50\n"
        "[[node]]\nname = \"n\"\nposition = [0, 0, 300]\nmodels = [\"hex\"]\n";
    const Scene scene = Scene::from_text(text, scene_data / "typed.toml");
    EXPECT_EQ(scene.file(), scene_data / "typed.toml");
    const SceneSummary summary = scene.summary();
    EXPECT_EQ(summary.frames, 4);
    EXPECT_EQ(summary.nodes, 1);
    EXPECT_EQ(summary.models, 1);
    EXPECT_GT(summary.polygons, 0);
    EXPECT_GT(summary.palette_used, 1);
    // The same text elsewhere finds no model.
    EXPECT_NE(error_of([&] { Scene::from_text(text, folder / "typed.toml"); }).find("hexagon.obj"), std::string::npos);
}

TEST_F(SceneLibrary, WhatIsWrongComesAsOneErrorNamingIt) {
    struct Case {
        const char* what;
        std::function<void()> work;
        std::string message;  // the start of it
    };
    // The cases' lambdas hold this scene, the short picture and the fixture by reference, so these
    // must outlive the loop that runs them.
    const Scene scene = Scene::load(scene_data / "flat.toml");
    // Two by two dots at three bytes each need 12 bytes; this has 5.
    Picture short_picture{2, 2, std::vector<std::uint8_t>(5)};
    const Case cases[] = {
        {"a file that is not there", [&] { Scene::load(folder / "none.toml"); }, (folder / "none.toml").string()},
        {"a bad key", [] { Scene::from_text("[scene]\nframes = \"many\"\n", "bad.toml"); }, "bad.toml:2:"},
        {"a frame past the last",
         [&] {
             Renderer renderer(scene);
             // The scene has three frames, numbered from 0, so 3 is the first number out of range.
             renderer.render(3);
         },
         "frame 3 is not a frame of " + (scene_data / "flat.toml").string() + " (0 to 2)"},
        {"frames out of order",
         [&] {
             AnimationRequest request;
             // Both are frames of the scene; only their order is wrong.
             request.first = 2;
             request.last = 1;
             animation_gif(scene, request);
         },
         "frames 2 to 1 are not frames of"},
        {"no LUMO3D.COM in the folder",
         [&] {
             RenderOptions options;
             // The fixture's folder exists but is empty, so what is refused is the absence of the
             // program, not of the folder.
             options.program_folder = folder;
             Renderer renderer(scene, options);
         },
         folder.string() + " holds no LUMO3D.COM to render with"},
        {"dots that do not match the size", [&] { png_bytes(short_picture); },
         "a picture of 2 x 2 dots needs 12 bytes of RGB, not 5"},
        {"a GIF of no frame rate", [] { GifAnimation(640, 400, Palette{}, 0); }, "a GIF's frame rate must lie"},
        {"a GIF frame of another size",
         [] {
             GifAnimation gif(640, 400, Palette{}, 15);
             // The 12 bytes are right for 2 x 2 dots, so only the mismatch with 640 x 400 can be
             // refused.
             gif.add(Picture{2, 2, std::vector<std::uint8_t>(12)});
         },
         "a GIF's frames must all have its size"},
        {"a frame after the end",
         [] {
             GifAnimation gif(2, 2, Palette{}, 15);
             gif.add(Picture{2, 2, std::vector<std::uint8_t>(12)});
             gif.finish();
             // Same size as the frame accepted before, so finish alone is the reason for the
             // refusal.
             gif.add(Picture{2, 2, std::vector<std::uint8_t>(12)});
         },
         "the GIF is finished: it takes no more frames"},
    };
    for (const Case& c : cases) {
        const std::string message = error_of(c.work);
        // Compares the start of the message, and prints the whole of it on failure. A case that
        // throws nothing gives "" and fails here.
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.what << ": " << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.what << ": one line";
    }
}

}  // namespace
}  // namespace lumo3d::scenes
