// The gallery of examples/gallery: each scene's picture, at the frame examples/gallery/gallery.txt
// names, is the same from LUMO3D.COM as from the native resident, and its hash (FNV-1a, 64 bits,
// of the RGB dots) is the one kept in gallery_hashes.txt. LUMO3D_REWRITE_GOLDEN=1 writes the
// hashes anew; render the pictures with scripts/render-gallery.sh and look at them first.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "generated/lumo3d_com_layout.hpp"
#include "tools/scene_library/scene.hpp"

namespace lumo3d::scenes {
namespace {

const std::filesystem::path gallery{LUMO3D_SOURCE_DIR "/examples/gallery"};
const std::filesystem::path hashes_file{LUMO3D_SOURCE_DIR "/tests/examples/gallery_hashes.txt"};

struct Entry {
    std::string name;
    std::int32_t frame = 0;
};

// The lines of a table file that are not comments, as words.
std::vector<std::vector<std::string>> table(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string word; words >> word;) {
            row.push_back(word);
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<Entry> entries() {
    std::vector<Entry> list;
    for (const std::vector<std::string>& row : table(gallery / "gallery.txt")) {
        list.push_back({row.at(0), std::stoi(row.at(1))});
    }
    return list;
}

std::map<std::string, std::string> kept_hashes() {
    std::map<std::string, std::string> hashes;
    for (const std::vector<std::string>& row : table(hashes_file)) {
        hashes[row.at(0)] = row.at(1);
    }
    return hashes;
}

std::string hash_of(const Picture& picture) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const std::uint8_t byte : picture.rgb) {
        hash = (hash ^ byte) * 0x100000001b3u;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

TEST(Gallery, HasTheSixScenesEachInAFolderOfItsOwn) {
    const std::vector<Entry> list = entries();
    ASSERT_GE(list.size(), 6u);
    for (const Entry& e : list) {
        // The scene library loads a folder's one scene file: the web page and a user alike can
        // take the folder as it is.
        EXPECT_EQ(Scene::load(gallery / e.name).file(), gallery / e.name / (e.name + ".toml"));
    }
}

TEST(Gallery, TheLargeMeshIsSplitIntoParts) {
    const SceneSummary summary = Scene::load(gallery / "landscape").summary();
    EXPECT_GT(summary.polygons, 10000);
    EXPECT_GE(summary.models, 6);
}

class GalleryPicture : public ::testing::TestWithParam<Entry> {};

TEST_P(GalleryPicture, BothResidentsDrawTheKeptPicture) {
    const Entry& entry = GetParam();
    const Scene scene = Scene::load(gallery / entry.name);
    Renderer native(scene);
    native.render(entry.frame);
    RenderOptions options;
    options.program_folder = std::filesystem::path(dos_program::folder);
    Renderer program(scene, options);
    program.render(entry.frame);
    const Picture picture = native.screen();
    EXPECT_TRUE(program.screen() == picture) << "LUMO3D.COM's picture differs from the native resident's";
    const std::string hash = hash_of(picture);
    const char* rewrite = std::getenv("LUMO3D_REWRITE_GOLDEN");
    if (rewrite != nullptr && std::string(rewrite) == "1") {
        std::map<std::string, std::string> hashes = kept_hashes();
        hashes[entry.name] = hash;
        std::ofstream out(hashes_file);
        out << "# The hash of each gallery picture (tests/examples/gallery_test.cpp): FNV-1a, 64 bits, of its RGB "
               "dots.\n";
        for (const auto& [name, value] : hashes) {
            out << name << " " << value << "\n";
        }
        GTEST_SKIP() << "wrote the hash of " << entry.name;
    }
    EXPECT_EQ(hash, kept_hashes()[entry.name]) << entry.name << " frame " << entry.frame;
}

INSTANTIATE_TEST_SUITE_P(Scenes, GalleryPicture, ::testing::ValuesIn(entries()),
                         [](const ::testing::TestParamInfo<Entry>& test) { return test.param.name; });

}  // namespace
}  // namespace lumo3d::scenes
