#include "tools/scene/asset_files.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "pc98/memory.hpp"
#include "tools/example_files.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_records.hpp"

namespace lumo3d::tools::scene {
namespace {

const CompiledScene& demo_scene() {
    static const CompiledScene scene = load_scene(demo_scene_file());
    return scene;
}

const SceneAssets& demo_assets() {
    static const SceneAssets assets = convert_scene(demo_scene());
    return assets;
}

void put16(std::vector<std::uint8_t>& file, std::size_t at, std::uint16_t v) {
    file[at] = static_cast<std::uint8_t>(v);
    file[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t v) {
    put16(file, at, static_cast<std::uint16_t>(v));
    put16(file, at + 2, static_cast<std::uint16_t>(v >> 16));
}

std::uint32_t get32(const std::vector<std::uint8_t>& file, std::size_t at) {
    return std::uint32_t{file[at]} | std::uint32_t{file[at + 1]} << 8 | std::uint32_t{file[at + 2]} << 16 |
           std::uint32_t{file[at + 3]} << 24;
}

TEST(AssetFiles, AMovingCameraOrAnOutlineModelIsRefusedNotDropped) {
    CompiledScene moving = demo_scene();
    moving.camera_keys.push_back(KeyFrame{10, {0, 0, 0}, {0, 0, 0}});
    CompiledScene outlined = demo_scene();
    outlined.models[0].outline = true;
    const std::pair<const CompiledScene*, const char*> cases[] = {{&moving, "[[camera.key]]"},
                                                                  {&outlined, "outline = true"}};
    for (const auto& [scene, what] : cases) {
        try {
            convert_scene(*scene);
            ADD_FAILURE() << "converted a scene with " << what;
        } catch (const SceneError& error) {
            EXPECT_NE(std::string(error.what()).find(what), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(demo_scene().camera_keys.size(), 1u) << "a still camera converts";
}

TEST(AssetFiles, EachFileReadsBackAsItWasWritten) {
    const SceneAssets& assets = demo_assets();
    EXPECT_EQ(decode_model(encode_model(assets.model)), assets.model);
    EXPECT_EQ(decode_textures(encode_textures(assets.textures)), assets.textures);
    EXPECT_EQ(decode_palette(encode_palette(assets.palette)), assets.palette);
    EXPECT_EQ(assets.model.nodes.size(), demo_scene().nodes.size());
    EXPECT_EQ(assets.model.animation.size(), demo_scene().nodes.size() * assets.model.frames);
    EXPECT_EQ(assets.textures.pages.size(), std::size_t{demo_scene().ems_pages} * 16384);
    EXPECT_FALSE(assets.model.relocations.empty());
    // The demonstration's records are more than a segment: the image is not one segment's bytes again.
    EXPECT_GT(assets.model.image_memory_bytes, 0x10000u);
    EXPECT_FALSE(std::equal(assets.model.image.begin(), assets.model.image.begin() + 0x100,
                            assets.model.image.begin() + 0x10000));
}

// Loaded at any segment and relocated, the image is byte for byte what the records are when
// they are built at that segment directly: the relocation table misses no far pointer.
TEST(AssetFiles, TheImageRelocatedIsTheRecordsBuiltWhereItIsLoaded) {
    const ModelAsset model = decode_model(encode_model(demo_assets().model));
    for (const std::uint16_t segment : {std::uint16_t{0x0800}, std::uint16_t{0x4321}}) {
        SCOPED_TRACE(segment);
        std::vector<std::uint8_t> loaded(model.image_memory_bytes, 0);
        std::copy(model.image.begin(), model.image.end(), loaded.begin());
        for (const std::uint32_t at : model.relocations) {
            put16(loaded, at, static_cast<std::uint16_t>(loaded[at] + (loaded[at + 1] << 8) + segment));
        }
        pc98::Memory memory;
        std::uint32_t next = std::uint32_t{segment} << 4;
        const SceneRecords built = build_scene_records(demo_scene(), memory, [&](std::uint32_t bytes) {
            const std::uint32_t at = (next + 15) & ~15u;
            next = at + std::max<std::uint32_t>(bytes, 1);
            return pc98::FarPtr::at(static_cast<std::uint16_t>(at >> 4), 0);
        });
        std::vector<std::uint8_t> direct(model.image_memory_bytes);
        for (std::uint32_t i = 0; i < direct.size(); ++i) {
            direct[i] = memory.read8(pc98::LinearAddress{(std::uint32_t{segment} << 4) + i});
        }
        EXPECT_EQ(loaded, direct);
        EXPECT_EQ(built.scene, (pc98::FarPtr::at(static_cast<std::uint16_t>(segment + model.scene / 16), 0)));
        EXPECT_EQ(built.nodes.back(),
                  (pc98::FarPtr::at(static_cast<std::uint16_t>(segment + model.nodes.back() / 16), 0)));
    }
}

TEST(AssetFiles, ForeignTruncatedAndInconsistentFilesAreRefusedWithTheReason) {
    const std::vector<std::uint8_t> model = encode_model(demo_assets().model);
    const std::vector<std::uint8_t> textures = encode_textures(demo_assets().textures);
    const std::vector<std::uint8_t> palette = encode_palette(demo_assets().palette);
    using Edit = std::function<void(std::vector<std::uint8_t>&)>;
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>* file;
        Edit edit;
        const char* message;
    };
    const Case cases[] = {
        {"empty", &model, [](auto& f) { f.clear(); }, "not a lumo3d asset file of this kind"},
        {"foreign", &model, [](auto& f) { f[0] = 'M'; }, "not a lumo3d asset file of this kind"},
        {"a palette as the model", &palette, nullptr, "not a lumo3d asset file of this kind"},
        {"header cut", &model, [](auto& f) { f.resize(40); }, "truncated: shorter than its header"},
        {"version", &model, [](auto& f) { put16(f, 8, 2); }, "another version of the asset format"},
        {"header size", &model, [](auto& f) { put16(f, 10, 96); }, "its header has the wrong size"},
        {"image cut", &model, [](auto& f) { f.pop_back(); }, "truncated"},
        {"extra bytes", &model, [](auto& f) { f.push_back(0); }, "longer than its header says"},
        {"image offset", &model, [](auto& f) { put32(f, 16, get32(f, 16) + 1); }, "a table lies outside the file"},
        {"relocations", &model, [](auto& f) { put32(f, 32, 0x10000000); }, "a table lies outside the file"},
        {"relocation target", &model, [](auto& f) { put32(f, get32(f, 28), 0x7FFFFFF0); },
         "a far pointer to relocate lies outside the records"},
        {"memory size", &model, [](auto& f) { put32(f, 24, 0x90000); }, "larger than 512 KB"},
        {"scene record", &model, [](auto& f) { put32(f, 52, get32(f, 52) + 2); }, "a record lies outside the records"},
        {"no frames", &model, [](auto& f) { put16(f, 42, 0); }, "no frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> file = *c.file;
        if (c.edit) {
            c.edit(file);
        }
        try {
            decode_model(file);
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }

    std::vector<std::uint8_t> short_textures(textures.begin(), textures.end() - 1);
    EXPECT_THROW(decode_textures(short_textures), AssetError);
    EXPECT_THROW(decode_textures(palette), AssetError);
    std::vector<std::uint8_t> bright = palette;
    bright[16] = 16;
    EXPECT_THROW(decode_palette(bright), AssetError);
    std::vector<std::uint8_t> few = palette;
    put16(few, 12, 8);
    EXPECT_THROW(decode_palette(few), AssetError);
}

// A scene file of `nodes` cubes, each the child of the one before when `chain`, over `frames`.
CompiledScene scene_of(int nodes, int frames, bool chain) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("lumo3d-asset-limits-" + std::to_string(::getpid()) + ".toml");
    std::ofstream out(file);
    out << "[scene]\nframes = " << frames << "\n[models.cube]\nshape = \"cube\"\nsize = 10\ncolour = \"#808080\"\n";
    for (int i = 0; i < nodes; ++i) {
        out << "[[node]]\nname = \"n" << i << "\"\nmodels = [\"cube\"]\nposition = [" << (chain ? 0 : i) << ", 0, "
            << (chain ? 1 : 300) << "]\n";
        if (chain && i > 0) {
            out << "parent = \"n" << i - 1 << "\"\n";
        }
    }
    out.close();
    CompiledScene scene = load_scene(file);
    std::filesystem::remove(file);
    return scene;
}

// What no PC-9801 program could load is refused, with the limit, before it is made: 65,535
// frames of 300 nodes (23 KB of scene file) made a model file of 354 MB, and a chain of nodes
// deeper than LUMO3D.COM's stack is refused by the rules DEMO loads by.
TEST(AssetFiles, WhatNoPc98CouldLoadIsRefusedWithItsLimit) {
    const std::pair<CompiledScene, const char*> cases[] = {
        {scene_of(300, 65535, false), "takes 353889000 bytes, more than the 33554432 (32 MB) a model file may have"},
        {scene_of(120, 1, true), "its node tree is more than 100 nodes deep, more than LUMO3D's stack holds"},
    };
    for (const auto& [scene, message] : cases) {
        SCOPED_TRACE(message);
        try {
            convert_scene(scene);
            ADD_FAILURE() << "converted";
        } catch (const SceneError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
    // Within the limits, the same kind of scene converts.
    EXPECT_EQ(convert_scene(scene_of(30, 100, false)).model.frames, 100);
    EXPECT_EQ(convert_scene(scene_of(90, 1, true)).model.nodes.size(), 90u);
}

}  // namespace
}  // namespace lumo3d::tools::scene
