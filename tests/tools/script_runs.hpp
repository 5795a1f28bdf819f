#pragma once
// Running script text in the tests of the script language, and the golden pictures that
// scripts write.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "tools/png_image.hpp"
#include "tools/script/runner.hpp"

namespace lumo3d::tools::script {

struct RunResult {
    int exit_code = 0;
    std::string out;
    std::string errors;
};

// Runs `text` as the script "test.l3d" on a fresh native machine, without colour.
inline RunResult run_text(std::string_view text, HostFiles files = HostFiles::allowed) {
    std::ostringstream out;
    std::ostringstream errors;
    const int code = run_script_text("test.l3d", text, pc98::ColorMode::never, out, errors, files);
    return RunResult{code, out.str(), errors.str()};
}

inline const std::filesystem::path golden_scripts{LUMO3D_SCRIPT_DIR};

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the golden script NAME.l3d, whose `png KIND` line writes NAME.KIND.png (beside the script,
// apart from the golden NAME.png), in a folder of its own (so tests may run side by side), with
// copies of the data files it loads, and returns the picture.
inline pc98::RgbImage run_picture_script(const std::string& name, const std::string& png_kind,
                                         const std::vector<std::string>& data_files = {}) {
    const std::filesystem::path work =
        std::filesystem::path(::testing::TempDir()) / ("lumo3d_" + name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::string text = read_text(golden_scripts / (name + ".l3d"));
    const std::string command = "png " + png_kind + " " + name + "." + png_kind + ".png";
    const std::size_t at = text.find(command);
    EXPECT_NE(at, std::string::npos) << name << " has no line \"" << command << "\"";
    const std::filesystem::path picture = work / (name + ".png");
    if (at != std::string::npos) {
        text.replace(at, command.size(), "png " + png_kind + " " + picture.string());
    }
    for (const std::string& file : data_files) {
        std::filesystem::copy_file(golden_scripts / file, work / file);
        const std::size_t use = text.find(" " + file + "\n");  // as the last word of a line
        EXPECT_NE(use, std::string::npos) << name << " does not use " << file;
        if (use != std::string::npos) {
            text.replace(use + 1, file.size(), (work / file).string());
        }
    }
    std::ostringstream out;
    std::ostringstream errors;
    EXPECT_EQ(run_script_text(name + ".l3d", text, pc98::ColorMode::never, out, errors), exit_success)
        << out.str() << errors.str();
    pc98::RgbImage image = read_png(picture.string());
    std::filesystem::remove_all(work);
    return image;
}

// Compares the picture pixel by pixel with the golden PNG; LUMO3D_REWRITE_GOLDEN=1 rewrites the
// golden file instead (look at the new picture before keeping it).
inline void expect_matches_golden(const pc98::RgbImage& picture, const std::string& golden_name) {
    const std::filesystem::path golden = golden_scripts / golden_name;
    const char* rewrite = std::getenv("LUMO3D_REWRITE_GOLDEN");
    if (rewrite != nullptr && std::string(rewrite) == "1") {
        write_png(golden.string(), picture);
        GTEST_SKIP() << "rewrote " << golden;
    }
    const pc98::RgbImage expected = read_png(golden.string());
    ASSERT_EQ(picture.width, expected.width);
    ASSERT_EQ(picture.height, expected.height);
    std::size_t differing = 0;
    std::string first;
    for (std::uint32_t y = 0; y < expected.height; ++y) {
        for (std::uint32_t x = 0; x < expected.width; ++x) {
            if (picture.at(x, y) != expected.at(x, y) && differing++ == 0) {
                first = std::string("(") + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    EXPECT_EQ(differing, 0u) << "pixels differ, the first at " << first;
}

}  // namespace lumo3d::tools::script
