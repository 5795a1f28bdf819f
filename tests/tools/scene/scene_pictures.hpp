#pragma once
// Golden pictures of scenes: a file rendered by both residents (the native one, and LUMO3D.COM
// on the machine's x86 processor) must give the same picture, held against a PNG here.
// LUMO3D_REWRITE_GOLDEN=1 rewrites the PNG instead; look at the new picture before keeping it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "generated/lumo3d_com_layout.hpp"
#include "tools/png_image.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_machine.hpp"

namespace lumo3d::tools::scene {

inline const std::filesystem::path scene_data{LUMO3D_SCENE_TEST_DIR "/data"};
inline const std::filesystem::path scene_golden{LUMO3D_SCENE_TEST_DIR "/golden"};
inline const std::filesystem::path example_scenes{LUMO3D_SOURCE_DIR "/examples"};

inline MachineOptions native_resident() {
    return {};
}
inline MachineOptions program_resident() {
    MachineOptions options;
    options.program_folder = std::filesystem::path(dos_program::folder);
    return options;
}

// "" when the pictures are the same, else where they first differ and how many pixels do.
inline std::string picture_difference(const pc98::RgbImage& a, const pc98::RgbImage& b) {
    if (a.width != b.width || a.height != b.height) {
        return "sizes differ: " + std::to_string(a.width) + " x " + std::to_string(a.height) + " and " +
               std::to_string(b.width) + " x " + std::to_string(b.height);
    }
    std::size_t differing = 0;
    std::string first;
    for (std::uint32_t y = 0; y < a.height; ++y) {
        for (std::uint32_t x = 0; x < a.width; ++x) {
            if (a.at(x, y) != b.at(x, y) && differing++ == 0) {
                first = std::string("(") + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
    }
    return differing == 0 ? "" : std::to_string(differing) + " pixels differ, the first at " + first;
}

inline void expect_golden(const pc98::RgbImage& picture, const std::string& name) {
    const std::filesystem::path golden = scene_golden / (name + ".png");
    const char* rewrite = std::getenv("LUMO3D_REWRITE_GOLDEN");
    if (rewrite != nullptr && std::string(rewrite) == "1") {
        write_png(golden.string(), picture);
        GTEST_SKIP() << "rewrote " << golden;
    }
    EXPECT_EQ(picture_difference(picture, read_png(golden.string())), "") << "against " << golden;
}

}  // namespace lumo3d::tools::scene
