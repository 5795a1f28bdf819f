/*
 * Holds one loaded scene and turns it into byte buffers that a page can read. Loading compiles a
 * file and builds a machine from it, rendering runs that machine for one frame and copies the
 * monitor's picture out, and the plane and palette readers then look into the same machine's
 * display. Viewer moves change only the camera, so they show at the next render. Scene, machine
 * and camera first appear together in a successful load, and until then the other calls return
 * false or an empty buffer. Writing pictures to files takes a separate route that leaves the
 * loaded scene alone.
 */
#include "web/playground.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <sstream>

#include "pc98/display/graphics_memory.hpp"
#include "tools/render_output.hpp"
#include "tools/scene/scene_error.hpp"
#include "tools/scene/scene_loader.hpp"

namespace lumo3d::web {

namespace {

constexpr std::size_t rgba_bytes = 4;

// std::cerr into a string while it lives: what the command would print, for the page to show.
class CapturedErrors {
public:
    // m_text must be declared before m_saved: members are built in declaration order, and this
    // initialiser already uses m_text's buffer.
    CapturedErrors() : m_saved(std::cerr.rdbuf(m_text.rdbuf())) {}
    // Puts the old buffer back before m_text is destroyed, on an early return or an exception too,
    // so std::cerr never points at a dead buffer.
    ~CapturedErrors() { std::cerr.rdbuf(m_saved); }
    // A copy would restore the stream a second time.
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;
    std::string text() const { return m_text.str(); }

private:
    std::ostringstream m_text;
    std::streambuf* m_saved;
};

// The viewer's camera actions by the names the page's keys give them.
constexpr std::array<std::pair<std::string_view, tools::scene::OrbitAction>, 11> orbit_actions{{
    {"turn_left", tools::scene::OrbitAction::turn_left},
    {"turn_right", tools::scene::OrbitAction::turn_right},
    {"turn_up", tools::scene::OrbitAction::turn_up},
    {"turn_down", tools::scene::OrbitAction::turn_down},
    {"nearer", tools::scene::OrbitAction::nearer},
    {"farther", tools::scene::OrbitAction::farther},
    {"forward", tools::scene::OrbitAction::forward},
    {"backward", tools::scene::OrbitAction::backward},
    {"left", tools::scene::OrbitAction::left},
    {"right", tools::scene::OrbitAction::right},
    {"reset", tools::scene::OrbitAction::reset},
}};

// The last line of what the command printed, without its program name and line end.
std::string last_message(std::string text) {
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    // With no line end left, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the
    // whole text. "a\nlumo3d: bad\n" ends up as "bad".
    text = text.substr(text.find_last_of('\n') + 1);
    const std::string program = "lumo3d: ";
    return text.starts_with(program) ? text.substr(program.size()) : text;
}

}  // namespace

bool Playground::load(const std::string& file) {
    try {
        // Scene and machine are built in locals, so an exception from either leaves the members as
        // they were.
        auto scene = std::make_unique<tools::scene::CompiledScene>(tools::scene::load_scene(file));
        auto machine = std::make_unique<tools::scene::SceneMachine>(*scene, tools::MachineOptions{});
        if (m_camera) {
            m_camera->set_scene(*scene);
        } else {
            m_camera = std::make_unique<tools::scene::OrbitCamera>(*scene);
        }
        // The machine refers to its scene: the old pair goes together, machine first.
        m_machine = std::move(machine);
        // Moving the pointer leaves the scene at the same address, so the machine's reference to
        // it stays good.
        m_scene = std::move(scene);
        m_error = {};
        return true;
    } catch (const tools::scene::SceneError& error) {
        m_error = {error.what(), error.place().file, error.place().line};
    } catch (const std::exception& error) {
        m_error = {error.what(), file, 0};
    }
    return false;
}

bool Playground::render(std::int32_t frame) {
    if (!m_machine) {
        m_error = {"no scene is loaded", "", 0};
        return false;
    }
    // With 30 frames, 45 becomes 29 and -1 becomes 0. The clamp needs a scene of at least one
    // frame.
    m_frame = std::clamp(frame, 0, m_scene->frames - 1);
    try {
        if (m_camera->moved()) {
            m_machine->render_frame(m_frame, m_camera->placement(tools::scene::scene_camera_at(*m_scene, m_frame)));
        } else {
            m_machine->render_frame(m_frame);
        }
    } catch (const std::exception& error) {
        m_error = {error.what(), "", 0};
        // Returns before m_picture is touched, so the last good picture remains.
        return false;
    }
    const pc98::RgbImage image = m_machine->monitor_picture();
    m_picture.resize(static_cast<std::size_t>(image.width) * image.height * rgba_bytes);
    // Three bytes in, four out: pixel 2 is read from byte 6 and written at byte 8, with alpha
    // always opaque.
    for (std::size_t i = 0, o = 0; i < image.pixels.size(); i += 3, o += rgba_bytes) {
        m_picture[o] = image.pixels[i];
        m_picture[o + 1] = image.pixels[i + 1];
        m_picture[o + 2] = image.pixels[i + 2];
        m_picture[o + 3] = 0xFF;
    }
    return true;
}

bool Playground::orbit(std::string_view action) {
    if (!m_camera) {
        return false;
    }
    for (const auto& [name, value] : orbit_actions) {
        if (name == action) {
            // A camera exists only once a scene does, so m_scene needs no check of its own here.
            m_camera->apply(value, tools::scene::scene_camera_at(*m_scene, m_frame));
            return true;
        }
    }
    return false;
}

bool Playground::drag(std::int32_t dx, std::int32_t dy) {
    if (!m_camera) {
        return false;
    }
    m_camera->drag(dx, dy, tools::scene::scene_camera_at(*m_scene, m_frame));
    return true;
}

const std::vector<std::uint8_t>& Playground::planes() {
    m_planes.clear();
    if (!m_machine) {
        return m_planes;
    }
    const pc98::Display& display = m_machine->machine().display();
    const pc98::DisplayArea area = display.gdc().state().area;
    const std::uint32_t shown_bytes = std::uint32_t{area.rows} * pc98::GraphicsMemory::row_bytes;
    const std::uint8_t bank = display.gdc().state().display_bank;
    for (std::uint8_t plane = 0; plane < pc98::GraphicsMemory::planes; ++plane) {
        const auto bytes = display.graphics().plane(bank, plane);
        for (std::uint32_t i = 0; i < shown_bytes; ++i) {
            // The display area may run past the end of the plane; the mask wraps it to byte 0,
            // which works because the plane size is a power of two.
            m_planes.push_back(bytes[(area.start_byte + i) & (pc98::GraphicsMemory::plane_bytes - 1)]);
        }
    }
    return m_planes;
}

const std::vector<std::uint8_t>& Playground::palette() {
    m_palette.clear();
    if (!m_machine) {
        return m_palette;
    }
    for (std::uint8_t code = 0; code < 16; ++code) {
        const pc98::Rgb colour = pc98::palette_colour(m_machine->machine().display(), code);
        // Colour n starts at byte 3 * n, 48 bytes in all.
        m_palette.insert(m_palette.end(), {colour.red, colour.green, colour.blue});
    }
    return m_palette;
}

bool Playground::write_pictures(const std::string& file, std::int32_t frame, const std::string& output) {
    tools::RenderRequest request;
    request.scene = file;
    request.output = output;
    // A negative frame leaves the request's own default in place.
    if (frame >= 0) {
        request.frame = frame;
    }
    request.quiet = true;
    // Must be alive before the call below, whose messages it collects for m_error.
    const CapturedErrors errors;
    if (tools::render_to_files(request, "lumo3d") == 0) {
        return true;
    }
    m_error = {last_message(errors.text()), "", 0};
    return false;
}

}  // namespace lumo3d::web
