/*
 * Loads scenes, renders their frames on an emulated machine and reads the pictures back. load and
 * from_text both end in one Compiled, const from then on, which Scene copies and Renderers share
 * by shared_ptr, so it lives as long as the last of them. A Renderer lays that scene out in a
 * SceneMachine once; render then changes the machine's picture, and screen, frame_buffer, their
 * code forms and palette read its current state. animation_gif drives this whole path from the
 * first frame to the last.
 */
#include "tools/scene_library/scene.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "pc98/display/display_picture.hpp"
#include "pc98/dos/dos.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/scene/camera_placement.hpp"
#include "tools/scene/compiled_scene.hpp"
#include "tools/scene/scene_file.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_machine.hpp"
#include "tools/scene_library/scene_errors.hpp"

namespace lumo3d::scenes {

struct Scene::Compiled {
    std::filesystem::path file;
    tools::scene::CompiledScene scene;
};

namespace {

// The one scene file of a folder: a user who drops a folder of files means the scene in it.
std::filesystem::path scene_file_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string extension = entry.path().extension().string();
        // Lower-cased so that ROOM.TOML counts as well; the unsigned char parameter keeps bytes
        // above 127 from reaching tolower as negative values, which is undefined.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".toml" && entry.is_regular_file(error)) {
            found.push_back(entry.path());
        }
    }
    // A folder that cannot be opened gives an empty loop and leaves error set, so this test stands
    // before the one for an empty list, which would otherwise report a missing scene file.
    if (error) {
        throw Error("cannot read the folder " + folder.string() + ": " + error.message());
    }
    if (found.empty()) {
        throw Error(folder.string() + " holds no scene file (*.toml)");
    }
    if (found.size() > 1) {
        // Directory order is unspecified; sorting keeps the list of names in the message stable.
        std::sort(found.begin(), found.end());
        std::string names;
        for (const std::filesystem::path& f : found) {
            names += (names.empty() ? "" : ", ") + f.filename().string();
        }
        throw Error(folder.string() + " holds " + std::to_string(found.size()) + " scene files (" + names +
                    "): name the one to load");
    }
    return found.front();
}

Colour colour_of(const pc98::Rgb& c) {
    return Colour{c.red, c.green, c.blue};
}

Picture picture_of(const pc98::RgbImage& image) {
    return Picture{image.width, image.height, image.pixels};
}

// Each dot's colour code: the lowest code that shows its colour. Codes that show the same colour
// cannot be told apart on the picture, and either draws it the same; a colour that no code shows
// (none is drawn while graphics are on) takes the nearest.
PalettePicture codes_of(const pc98::RgbImage& image, const Palette& palette) {
    PalettePicture picture{image.width, image.height,
                           std::vector<std::uint8_t>(std::size_t{image.width} * image.height), palette};
    for (std::size_t i = 0; i < picture.codes.size(); ++i) {
        const Colour dot{image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
        int best = 0;
        long best_distance = -1;
        for (int code = 0; code < 16; ++code) {
            const Colour& c = palette[static_cast<std::size_t>(code)];
            const long dr = long{dot.red} - c.red, dg = long{dot.green} - c.green, db = long{dot.blue} - c.blue;
            const long distance = dr * dr + dg * dg + db * db;
            // Nearest means the smallest sum of squared differences, and the strict less-than
            // leaves ties to the lower code. If codes 0 and 5 are both black, a black dot stops at
            // 0. A dot (250, 0, 0) lies 25 from (255, 0, 0) and 62500 from black, so it takes the
            // former.
            if (best_distance < 0 || distance < best_distance) {
                best = code;
                best_distance = distance;
            }
            if (distance == 0) {
                break;
            }
        }
        picture.codes[i] = static_cast<std::uint8_t>(best);
    }
    return picture;
}

}  // namespace

Scene::Scene(std::shared_ptr<const Compiled> compiled) : m_compiled(std::move(compiled)) {}

Scene Scene::load(const std::filesystem::path& file_or_folder) {
    return with_scene_errors([&] {
        std::error_code error;
        const std::filesystem::path file =
            std::filesystem::is_directory(file_or_folder, error) ? scene_file_in(file_or_folder) : file_or_folder;
        auto compiled = std::make_shared<Compiled>();
        compiled->file = file;
        compiled->scene = tools::scene::load_scene(file);
        return Scene(std::move(compiled));
    });
}

Scene Scene::from_text(std::string_view toml, const std::filesystem::path& file) {
    return with_scene_errors([&] {
        auto compiled = std::make_shared<Compiled>();
        compiled->file = file;
        compiled->scene = tools::scene::compile_scene(tools::scene::parse_scene_text(toml, file));
        return Scene(std::move(compiled));
    });
}

// The reference points into the shared Compiled, so it holds only while a Scene copy or a Renderer
// keeps that alive; copy the path when the Scene is a temporary.
const std::filesystem::path& Scene::file() const {
    return m_compiled->file;
}

std::int32_t Scene::frames() const {
    return m_compiled->scene.frames;
}

SceneSummary Scene::summary() const {
    const tools::scene::CompiledScene& s = m_compiled->scene;
    SceneSummary summary;
    summary.frames = s.frames;
    summary.nodes = static_cast<int>(s.nodes.size());
    summary.models = static_cast<int>(s.models.size());
    summary.polygons = s.polygon_count();
    summary.vertices = s.vertex_count();
    summary.textures = static_cast<int>(s.textures.size());
    summary.texture_pages = s.ems_pages;
    for (std::size_t i = 0; i < summary.palette.size(); ++i) {
        const tools::scene::Colour c = tools::scene::shown_colour(s.palette[i]);
        summary.palette[i] = Colour{c.red, c.green, c.blue};
    }
    summary.palette_used = s.palette_used;
    summary.warnings = s.warnings;
    return summary;
}

Camera Scene::camera_at(std::int32_t frame) const {
    const tools::scene::CameraPlacement placement = tools::scene::scene_camera_at(m_compiled->scene, frame);
    return Camera{placement.position, placement.angles};
}

// Members are destroyed in reverse order: the machine goes first, while the scene it refers to
// still exists. Holding the shared_ptr here lets a caller drop its Scene and keep rendering.
struct Renderer::Machine {
    std::shared_ptr<const Scene::Compiled> scene;  // the machine's records refer to it
    std::unique_ptr<tools::scene::SceneMachine> machine;
};

Renderer::Renderer(const Scene& scene, const RenderOptions& options) : m_machine(std::make_unique<Machine>()) {
    m_machine->scene = scene.m_compiled;
    // Asked for LUMO3D.COM, DOS would start the native resident from a folder without it: a
    // picture that looks right but was not made by the program asked for.
    if (options.program_folder && !pc98::Dos::has_program_file(*options.program_folder, "LUMO3D")) {
        throw Error(options.program_folder->string() + " holds no LUMO3D.COM to render with");
    }
    tools::MachineOptions machine_options;
    machine_options.program_folder = options.program_folder;
    machine_options.max_instructions = options.max_instructions;
    m_machine->machine = with_scene_errors(
        [&] { return std::make_unique<tools::scene::SceneMachine>(m_machine->scene->scene, machine_options); });
}

// Defaulted here, where Machine is a complete type, as unique_ptr needs to delete it. A moved-from
// Renderer has a null m_machine: it may only be destroyed or assigned to.
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

namespace {

// Frames count from 0: with 30 frames, 29 passes and 30 throws. Both render overloads call this
// before touching the machine, so a refused frame leaves the last picture in place.
void check_frame(const std::filesystem::path& file, std::int32_t frames, std::int32_t frame) {
    if (frame < 0 || frame >= frames) {
        throw Error("frame " + std::to_string(frame) + " is not a frame of " + file.string() + " (0 to " +
                    std::to_string(frames - 1) + ")");
    }
}

}  // namespace

void Renderer::render(std::int32_t frame) {
    check_frame(m_machine->scene->file, m_machine->scene->scene.frames, frame);
    with_scene_errors([&] { m_machine->machine->render_frame(frame); });
}

void Renderer::render(std::int32_t frame, const Camera& camera) {
    check_frame(m_machine->scene->file, m_machine->scene->scene.frames, frame);
    with_scene_errors([&] {
        // Filled by position, then angles: both hold three numbers, so a swap here could compile
        // unnoticed.
        m_machine->machine->render_frame(frame, tools::scene::CameraPlacement{camera.position, camera.angles});
    });
}

Picture Renderer::screen() const {
    return picture_of(m_machine->machine->monitor_picture());
}

PalettePicture Renderer::screen_codes() const {
    return codes_of(m_machine->machine->monitor_picture(), palette());
}

Picture Renderer::frame_buffer() const {
    return picture_of(m_machine->machine->frame_buffer_picture());
}

PalettePicture Renderer::frame_buffer_codes() const {
    return codes_of(m_machine->machine->frame_buffer_picture(), palette());
}

// Reads the display's colours as they are at the call, not the compiled scene's palette.
Palette Renderer::palette() const {
    Palette palette{};
    for (std::uint8_t code = 0; code < 16; ++code) {
        palette[code] = colour_of(pc98::palette_colour(m_machine->machine->machine().display(), code));
    }
    return palette;
}

std::vector<std::uint8_t> animation_gif(const Scene& scene, const AnimationRequest& request) {
    // Both ends count: first 3 and last 5 make three frames, with progress called as (1, 3), (2,
    // 3), (3, 3).
    const std::int32_t first = request.first.value_or(0);
    const std::int32_t last = request.last.value_or(scene.frames() - 1);
    if (first < 0 || last >= scene.frames() || first > last) {
        throw Error("frames " + std::to_string(first) + " to " + std::to_string(last) + " are not frames of " +
                    scene.file().string() + " (0 to " + std::to_string(scene.frames() - 1) + ")");
    }
    Renderer renderer(scene, request.render);
    // One colour table serves the whole file, so the palette is read once here, before the first
    // frame is rendered.
    GifAnimation gif(pc98::screen_width, pc98::screen_rasters, renderer.palette(), request.frames_per_second);
    for (std::int32_t frame = first; frame <= last; ++frame) {
        renderer.render(frame);
        gif.add(renderer.screen());
        if (request.progress) {
            // Called outside with_scene_errors: an exception from the callback reaches the caller
            // as thrown, and the frames gathered so far are dropped.
            request.progress(frame - first + 1, last - first + 1);
        }
    }
    return gif.finish();
}

}  // namespace lumo3d::scenes
