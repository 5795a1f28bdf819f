#include "tools/info_command.hpp"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "tools/scene/client_memory.hpp"
#include "tools/scene/scene_loader.hpp"

namespace lumo3d::tools {

namespace {

std::string hex_level(const scene::PaletteEntry& e) {
    const scene::Colour c = scene::shown_colour(e);
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
    return text;
}

// "1 page", "2 pages".
std::string counted(std::size_t count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

std::string pages_text(int pages) {
    return counted(static_cast<std::size_t>(pages), "page", "pages");
}

// Where the light of a lit model stays, when the scene machine colours its faces every frame.
std::string light_text(const scene::CompiledModel& model) {
    if (model.lit.empty()) {
        return "";
    }
    return model.light == scene::LightKind::camera ? ", lit by the camera's light" : ", lit by the world's light";
}

void show_scene(const scene::CompiledScene& s, const scene::ClientMemoryNeed& need, std::ostream& out) {
    out << s.file << "\n";
    out << "frames:        " << s.frames << "\n";
    out << "nodes:         " << s.nodes.size() << "\n";
    out << "models:        " << s.models.size() << "\n";
    int sealing = 0;
    for (const scene::CompiledModel& m : s.models) {
        sealing += m.seal ? static_cast<int>(m.records.polygons.size()) : 0;
    }
    out << "polygons:      " << s.polygon_count();
    if (sealing > 0) {
        out << " (" << sealing << " of them the seal against pinholes)";
    }
    out << "\n";
    out << "vertices:      " << s.vertex_count() << "\n";
    if (s.outline_model_count() > 0) {
        out << "outline mode:  " << s.outline_model_count()
            << " models drawn as edges on the display planes after each frame\n";
    }
    if (s.camera_keys.size() > 1) {
        out << "camera:        " << s.camera_keys.size() << " key frames\n";
    }
    int texture_pages = 0;
    for (const scene::CompiledTexture& t : s.textures) {
        texture_pages += scene::limit::pages_of_texture(t.width, t.height);
    }
    out << "textures:      " << s.textures.size();
    if (!s.textures.empty()) {
        out << " (" << pages_text(texture_pages) << "; " << s.ems_pages
            << " pages of expanded memory, as the service maps four at a time)";
    }
    out << "\n";
    out << "client memory: " << need.bytes << " bytes of " << scene::client_area::bytes << "\n";
    out << "palette:      ";
    for (int i = 0; i < 16; ++i) {
        out << " " << (i < s.palette_used ? hex_level(s.palette[static_cast<std::size_t>(i)]) : "-");
    }
    out << "\n\ntree:\n";
    const std::function<void(int, int)> show = [&](int index, int depth) {
        const scene::CompiledNode& n = s.nodes[static_cast<std::size_t>(index)];
        out << std::string(static_cast<std::size_t>(2 + 2 * depth), ' ') << n.name;
        for (const int m : n.models) {
            const scene::CompiledModel& model = s.models[static_cast<std::size_t>(m)];
            out << "  [" << model.name << ": " << counted(model.records.polygons.size(), "polygon", "polygons") << ", "
                << counted(model.records.vertices.size(), "vertex", "vertices") << ", radius " << model.records.radius
                << ", " << scene::model_record_bytes(model.records) << " bytes" << (model.outline ? ", outline" : "")
                << (model.seal ? ", seal" : "") << light_text(model) << "]";
        }
        out << "\n";
        for (const int c : n.children) {
            show(c, depth + 1);
        }
    };
    for (const int r : s.roots) {
        show(r, 0);
    }
    for (const scene::CompiledTexture& t : s.textures) {
        const int pages = scene::limit::pages_of_texture(t.width, t.height);
        out << "texture " << t.source << ": " << t.width << " x " << t.height << " texels, " << pages_text(pages)
            << " ("
            << (pages == 1
                    ? "page " + std::to_string(t.first_page)
                    : "pages " + std::to_string(t.first_page) + " to " + std::to_string(t.first_page + pages - 1))
            << ")" << (t.transparent ? ", texel 0 see-through" : "") << "\n";
    }
    if (!s.warnings.empty()) {
        out << "\nwarnings:\n";
        for (const std::string& w : s.warnings) {
            out << "  " << w << "\n";
        }
    }
}

// What the compiler counted before it stopped building a scene far past the client memory.
void show_models_need(const std::string& file, const scene::ClientMemoryNeed& need, std::ostream& out) {
    out << file << "\n";
    out << "models:        " << need.models << "\n";
    out << "polygons:      " << need.polygons << "\n";
    out << "vertices:      " << need.vertices << "\n";
    out << "client memory: at least " << need.bytes << " bytes of " << scene::client_area::bytes
        << " for the models alone\n";
}

}  // namespace

int show_info(const std::filesystem::path& file) {
    try {
        const scene::CompiledScene s = scene::load_scene(file);
        const scene::ClientMemoryNeed need = scene::measure_client_memory(s);
        show_scene(s, need, std::cout);
        if (need.bytes > scene::client_area::bytes) {
            std::cout.flush();
            std::cerr << "lumo3d info: " << scene::ClientMemoryShortage(s.file, need).what() << std::endl;
            return 1;
        }
        return 0;
    } catch (const scene::ClientMemoryShortage& error) {
        show_models_need(error.place().file, error.need(), std::cout);
        std::cout.flush();
        std::cerr << "lumo3d info: " << error.what() << std::endl;
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "lumo3d info: " << error.what() << std::endl;
        return 1;
    }
}

}  // namespace lumo3d::tools
