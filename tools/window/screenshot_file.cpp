/*
 * Picks a free name for a numbered screenshot and writes a picture there as a PNG, by way of a
 * temporary file that is committed once it is complete.
 */
#include "tools/window/screenshot_file.hpp"

#include <cstdio>

#include "tools/atomic_output.hpp"
#include "tools/png_image.hpp"

namespace lumo3d::tools::window {

namespace fs = std::filesystem;

fs::path screenshot_name(const fs::path& folder, const std::string& stem, std::uint64_t number) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%04llu", static_cast<unsigned long long>(number));
    const std::string numbered = stem + "-" + digits;
    fs::path name = folder / (numbered + ".png");
    for (int n = 2; fs::exists(name); ++n) {
        name = folder / (numbered + "-" + std::to_string(n) + ".png");
    }
    return name;
}

void write_picture(const fs::path& file, const pc98::RgbImage& picture) {
    // If write_png throws, commit() is not reached, so no half-written picture appears under the
    // final name.
    AtomicOutput out(file);
    write_png(out.temporary().string(), picture);
    out.commit();
}

}  // namespace lumo3d::tools::window
