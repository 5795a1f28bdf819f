#include "tools/convert_command.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/atomic_output.hpp"
#include "tools/input_file.hpp"
#include "tools/scene/asset_files.hpp"
#include "tools/scene/scene_loader.hpp"

namespace lumo3d::tools {

namespace {

// The most each file may hold, so that one that never ends (a link to /dev/zero) is refused after
// that much: the largest files a PC-9801 program takes (scene/asset_files.hpp), the rules refuse
// anything larger.
constexpr InputKind model_input{"model file", scene::largest_model_file, InputSource::regular_file};
constexpr InputKind texture_input{"texture file", scene::largest_texture_file, InputSource::regular_file};
constexpr InputKind palette_input{"palette file", scene::palette_file_bytes, InputSource::regular_file};

std::vector<std::uint8_t> read_file(const std::filesystem::path& file, const InputKind& kind) {
    const std::string bytes = read_input_file(file, kind);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The three files are written whole, and only once all three are ready.
void write_assets(const scene::SceneAssets& assets, const std::filesystem::path& folder) {
    const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
        {scene::model_file_name, scene::encode_model(assets.model)},
        {scene::texture_file_name, scene::encode_textures(assets.textures)},
        {scene::palette_file_name, scene::encode_palette(assets.palette)},
    };
    std::vector<AtomicOutput> outputs;
    for (const auto& [name, bytes] : files) {
        outputs.emplace_back(folder / name);
        std::ofstream out(outputs.back().temporary(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + (folder / name).string());
        }
    }
    for (AtomicOutput& o : outputs) {
        o.commit();
    }
}

int check_assets(const std::filesystem::path& folder) {
    const char* file = scene::model_file_name;
    try {
        const scene::ModelAsset model = scene::decode_model(read_file(folder / file, model_input));
        file = scene::texture_file_name;
        scene::check_textures_of(read_file(folder / file, texture_input), model);
        file = scene::palette_file_name;
        scene::decode_palette(read_file(folder / file, palette_input));
        std::cout << (folder / scene::model_file_name).string() << ": " << model.nodes.size() << " nodes, "
                  << model.frames << " frames, " << model.image_memory_bytes << " bytes of records ("
                  << model.image.size() << " in the file), " << model.relocations.size() << " far pointers\n"
                  << (folder / scene::texture_file_name).string() << ": " << model.ems_pages
                  << " pages of expanded memory\n"
                  << (folder / scene::palette_file_name).string() << ": 16 entries\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "lumo3d convert: " << (folder / file).string() << ": " << error.what() << std::endl;
        return 1;
    }
}

}  // namespace

int convert(const ConvertOptions& options) {
    if (options.check) {
        return check_assets(*options.check);
    }
    if (!options.scene || !options.output) {
        std::cerr << "lumo3d convert: give SCENE and -o DIR, or --check DIR" << std::endl;
        return 2;
    }
    try {
        if (!std::filesystem::is_directory(*options.output)) {
            throw std::runtime_error("the output folder " + options.output->string() + " does not exist");
        }
        const scene::CompiledScene compiled = scene::load_scene(*options.scene);
        write_assets(scene::convert_scene(compiled), *options.output);
        // The files hold one colour a face: no light can follow the frames there.
        if (std::any_of(compiled.models.begin(), compiled.models.end(),
                        [](const scene::CompiledModel& m) { return !m.lit.empty(); })) {
            std::cerr << "lumo3d convert: warning: the asset files hold one colour a face, so faces lit by a light of "
                         "the world or the camera keep the light of their model's own axes (light = \"model\")"
                      << std::endl;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "lumo3d convert: " << error.what() << std::endl;
        return 1;
    }
}

}  // namespace lumo3d::tools
