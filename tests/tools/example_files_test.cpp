// Where lumo3d demo finds its scene: the first folder that holds demo.toml, and an error that
// names every folder looked in when none does.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "tools/example_files.hpp"

namespace lumo3d::tools {
namespace {

class DemoFolder : public ::testing::Test {
protected:
    std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / ("lumo3d_demo_folder_" + std::to_string(getpid()));
    void SetUp() override {
        std::filesystem::create_directories(root / "installed");
        std::filesystem::create_directories(root / "source");
        std::filesystem::create_directories(root / "empty");
        std::ofstream(root / "installed" / "demo.toml") << "[scene]\n";
        std::ofstream(root / "source" / "demo.toml") << "[scene]\n";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
};

TEST_F(DemoFolder, TakesTheFirstFolderThatHoldsTheScene) {
    EXPECT_EQ(find_demo_folder({root / "installed", root / "source"}), root / "installed");
    EXPECT_EQ(find_demo_folder({root / "empty", root / "source"}), root / "source");
    // A folder named demo.toml is no scene.
    std::filesystem::create_directories(root / "odd" / "demo.toml");
    EXPECT_EQ(find_demo_folder({root / "odd", root / "source"}), root / "source");
}

TEST_F(DemoFolder, NamesEveryFolderLookedInWhenNoneHoldsIt) {
    try {
        find_demo_folder({root / "empty", root / "missing"});
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("demo.toml"), std::string::npos) << text;
        EXPECT_NE(text.find((root / "empty").string()), std::string::npos) << text;
        EXPECT_NE(text.find((root / "missing").string()), std::string::npos) << text;
    }
}

TEST(DemoFolderCandidates, AreTheInstalledFolderBesideTheProgramThenTheSourceTree) {
    const std::vector<std::filesystem::path> folders = demo_folder_candidates();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].filename(), "demo");
    EXPECT_EQ(folders[0].parent_path().filename(), "lumo3d");
    EXPECT_EQ(folders[1], std::filesystem::path(LUMO3D_SOURCE_DIR) / "examples" / "demo");
    // A build-tree program has no installed folder beside it and reads the source tree's scene.
    EXPECT_EQ(demo_scene_file(), std::filesystem::path(LUMO3D_SOURCE_DIR) / "examples" / "demo" / "demo.toml");
}

}  // namespace
}  // namespace lumo3d::tools
