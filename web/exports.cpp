// The functions the page's script calls (through the module's cwrap): one playground, plain C
// types across the boundary, pictures handed over as pointers into the module's memory that stay
// good until the next call.

#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cstdint>

#include "tools/render_output.hpp"
#include "web/playground.hpp"

namespace {

lumo3d::web::Playground& playground() {
    static lumo3d::web::Playground the_playground = [] {
        // The module's file mask starts as 777, which leaves a file written whole and renamed
        // (as render writes its pictures) with no permission at all: 022, as a shell sets it.
        umask(022);
        return lumo3d::web::Playground{};
    }();
    return the_playground;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int lumo3d_load(const char* file) {
    return playground().load(file) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* lumo3d_error_message() {
    return playground().error().message.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* lumo3d_error_file() {
    return playground().error().file.c_str();
}

EMSCRIPTEN_KEEPALIVE int lumo3d_error_line() {
    return playground().error().line;
}

EMSCRIPTEN_KEEPALIVE int lumo3d_frames() {
    return playground().frames();
}

// The frames a second the page plays at: what `lumo3d render` writes a GIF at.
EMSCRIPTEN_KEEPALIVE double lumo3d_frame_rate() {
    return lumo3d::tools::RenderRequest{}.fps;
}

// 640 x 400 RGBA, or null after a fault.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* lumo3d_render(int frame) {
    return playground().render(frame) ? playground().picture().data() : nullptr;
}

// The viewer's camera: an action by name ("turn_left", "nearer", "reset", ...), or a drag of dx
// dots right and dy down; 0 when there is nothing to turn. The next lumo3d_render shows it.
EMSCRIPTEN_KEEPALIVE int lumo3d_orbit(const char* action) {
    return playground().orbit(action) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int lumo3d_drag(int dx, int dy) {
    return playground().drag(dx, dy) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int lumo3d_camera_moved() {
    return playground().camera_moved() ? 1 : 0;
}

// Four planes of 80 bytes a row, lumo3d_plane_rows() rows each.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* lumo3d_planes() {
    return playground().planes().data();
}

EMSCRIPTEN_KEEPALIVE int lumo3d_plane_rows() {
    return static_cast<int>(playground().planes().size() / (4 * 80));
}

// 16 colours, RGB.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* lumo3d_palette() {
    return playground().palette().data();
}

EMSCRIPTEN_KEEPALIVE int lumo3d_write_pictures(const char* file, int frame, const char* output) {
    return playground().write_pictures(file, frame, output) ? 1 : 0;
}

}  // extern "C"
