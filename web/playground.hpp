#pragma once
// What the web page drives: a scene file read from the page's folder of files (the emscripten
// file system), compiled and built into a machine with the native resident, one frame at a time,
// as `lumo3d render` does. A scene that fails to load leaves the one before in place, so the page
// keeps showing the last good picture.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc98/display/display_picture.hpp"
#include "tools/scene/compiled_scene.hpp"
#include "tools/scene/orbit_camera.hpp"
#include "tools/scene/scene_machine.hpp"

namespace lumo3d::web {

// A failure to show to the user: the message as the command prints it, and where it is.
struct PlaygroundError {
    std::string message;
    std::string file;  // empty when no file is at fault
    int line = 0;      // 0 = the file as a whole, or none
};

class Playground {
public:
    // The scene in `file` (taken from the current folder when relative); false after a failure,
    // which error() then tells, with the scene before still loaded.
    bool load(const std::string& file);
    bool loaded() const { return m_machine != nullptr; }
    std::int32_t frames() const { return m_scene ? m_scene->frames : 0; }

    // Renders `frame` (clamped to the scene's frames) and keeps what the monitor shows as
    // 640 x 400 RGBA (a canvas's ImageData layout); false after a machine fault. The camera is
    // the scene's own until the viewer moves it.
    bool render(std::int32_t frame);

    // The viewer's camera, as `lumo3d view` turns it (tools/scene/orbit_camera.hpp), about the
    // frame last rendered; a reloaded scene keeps what the viewer did. False for an action it
    // does not know, or before a scene is loaded.
    bool orbit(std::string_view action);
    bool drag(std::int32_t dx, std::int32_t dy);
    bool camera_moved() const { return m_camera && m_camera->moved(); }
    const std::vector<std::uint8_t>& picture() const { return m_picture; }

    // The displayed bank's four planes (blue, red, green, fourth), each 80 bytes a row for the
    // 200 rows shown, and the 16 colours of the palette as RGB: the page's look inside.
    const std::vector<std::uint8_t>& planes();
    const std::vector<std::uint8_t>& palette();

    // `lumo3d render FILE -o OUTPUT [--frame N]` as the command runs it, into the file system;
    // a negative frame renders every frame (a GIF). False after a failure.
    bool write_pictures(const std::string& file, std::int32_t frame, const std::string& output);

    const PlaygroundError& error() const { return m_error; }

private:
    std::unique_ptr<tools::scene::CompiledScene> m_scene;
    std::unique_ptr<tools::scene::SceneMachine> m_machine;  // refers to *m_scene
    std::unique_ptr<tools::scene::OrbitCamera> m_camera;
    std::int32_t m_frame = 0;
    std::vector<std::uint8_t> m_picture;
    std::vector<std::uint8_t> m_planes;
    std::vector<std::uint8_t> m_palette;
    PlaygroundError m_error;
};

}  // namespace lumo3d::web
