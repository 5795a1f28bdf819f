// render_scene SCENE [FRAME] [OUT]: a program built on lumo3d's scene library. It loads a scene
// file (or the one scene file of a folder), renders one frame through the service on a PC-9801
// of its own and writes what the monitor shows to OUT (scene.png): a PNG file, or with OUT
// ending in .gif the whole animation.

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "tools/scene_library/scene.hpp"

namespace {

void write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw lumo3d::scenes::Error("cannot write " + name);
    }
}

int run(const std::string& scene_file, std::int32_t frame, const std::string& out) {
    const lumo3d::scenes::Scene scene = lumo3d::scenes::Scene::load(scene_file);
    if (out.size() > 4 && out.substr(out.size() - 4) == ".gif") {
        write_file(out, lumo3d::scenes::animation_gif(scene));
        std::printf("render_scene: wrote %s, %d frames\n", out.c_str(), scene.frames());
        return 0;
    }
    lumo3d::scenes::Renderer renderer(scene);
    renderer.render(frame);
    const lumo3d::scenes::Picture screen = renderer.screen();
    write_file(out, lumo3d::scenes::png_bytes(screen));
    std::printf("render_scene: wrote %s, frame %d of %d, %ux%u\n", out.c_str(), frame, scene.frames(), screen.width,
                screen.height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: render_scene SCENE [FRAME] [OUT.png|OUT.gif]\n");
        return 2;
    }
    try {
        const std::int32_t frame = argc > 2 ? std::stoi(argv[2]) : 0;
        return run(argv[1], frame, argc > 3 ? argv[3] : "scene.png");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "render_scene: %s\n", error.what());
        return 1;
    }
}
