#pragma once
// lumo3d's scene library: a scene file (TOML, with its OBJ models and PNG textures) loaded and
// compiled for the service, and rendered frame by frame through the service on a PC-9801 of its
// own, as `lumo3d render` does it: the same scene and frame give the same picture, byte for byte.
//
//   const lumo3d::scenes::Scene scene = lumo3d::scenes::Scene::load("room/room.toml");
//   lumo3d::scenes::Renderer renderer(scene);
//   renderer.render(12);
//   const std::vector<std::uint8_t> png = lumo3d::scenes::png_bytes(renderer.screen());
//
// Everything here throws scenes::Error, whose message names the file, line and column or the
// value at fault. docs/scene-format.md describes the files, docs/embedding.md this library.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/scene_library/error.hpp"
#include "tools/scene_library/picture.hpp"

namespace lumo3d::scenes {

// What a scene becomes, in the figures `lumo3d info` prints.
struct SceneSummary {
    std::int32_t frames = 1;
    int nodes = 0;
    int models = 0;  // a mesh split to the service's limits counts each part
    int polygons = 0;
    int vertices = 0;
    int textures = 0;
    int texture_pages = 0;  // 16 KB pages of expanded memory
    Palette palette{};
    int palette_used = 0;  // entries the scene chose or gave; the others are black
    std::vector<std::string> warnings;
};

// Where the camera stands and how it is turned: the scene file's `position` and `angles`.
struct Camera {
    std::array<std::int32_t, 3> position{};  // model units
    // About x, y and z in sixteenths of a degree (a frame's turn reaches the service rounded to
    // whole degrees, so 16 = 1 degree); positive x tilts the view up.
    std::array<std::int32_t, 3> angles{};
    bool operator==(const Camera&) const = default;
};

// A scene read, checked and compiled: the service's records, the textures reduced to the palette,
// the animation. Nothing of it refers to the files any more. Copies share the compiled scene.
class Scene {
public:
    // A scene file, or a folder that holds exactly one (*.toml; the others name it).
    static Scene load(const std::filesystem::path& file_or_folder);
    // The text of a scene file, as if read from `file`: messages name `file`, and the models and
    // textures are taken from its folder.
    static Scene from_text(std::string_view toml, const std::filesystem::path& file);

    // The scene file (or `file` of from_text).
    const std::filesystem::path& file() const;
    std::int32_t frames() const;
    SceneSummary summary() const;
    // The scene's own camera at a frame (its key frames interpolated), as Renderer::render uses it.
    Camera camera_at(std::int32_t frame) const;

private:
    struct Compiled;
    explicit Scene(std::shared_ptr<const Compiled> compiled);
    std::shared_ptr<const Compiled> m_compiled;
    friend class Renderer;
};

struct RenderOptions {
    // LUMO3D.COM from this folder, run as the real 16-bit program on the machine's x86 processor;
    // none: the native resident (the same pictures, far sooner).
    std::optional<std::filesystem::path> program_folder;
    // With a program folder: the x86 instructions one service call may take.
    std::uint64_t max_instructions = 100'000'000;
};

// A machine with the service installed and the scene laid out in its memory, ready to render any
// frame, in any order: a frame's picture depends on its number alone.
class Renderer {
public:
    explicit Renderer(const Scene& scene, const RenderOptions& options = {});
    ~Renderer();
    Renderer(Renderer&&) noexcept;
    Renderer& operator=(Renderer&&) noexcept;

    // Frame 0 to frames() - 1, seen by the scene's camera, or by `camera` (a viewer's own).
    void render(std::int32_t frame);
    void render(std::int32_t frame, const Camera& camera);

    // What the monitor shows, 640 x 400 (each frame row on two rasters), outlines included.
    Picture screen() const;
    PalettePicture screen_codes() const;
    // The service's frame buffer, 640 x 200 dots, as function 0 left it (no outlines).
    Picture frame_buffer() const;
    PalettePicture frame_buffer_codes() const;

    // The colours of the 16 codes now.
    Palette palette() const;

private:
    struct Machine;
    std::unique_ptr<Machine> m_machine;
};

// Frames `first` to `last` (every frame by default) as a looping GIF of the screen, 640 x 400.
// `progress(done, total)` after each frame, when given.
struct AnimationRequest {
    double frames_per_second = 15;
    std::optional<std::int32_t> first;
    std::optional<std::int32_t> last;
    RenderOptions render;
    std::function<void(std::int32_t done, std::int32_t total)> progress;
};
std::vector<std::uint8_t> animation_gif(const Scene& scene, const AnimationRequest& request = {});

}  // namespace lumo3d::scenes
