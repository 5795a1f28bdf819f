// libFuzzer target: texture pictures from any bytes, as a PNG, JPEG or BMP file (told by their
// first bytes) and as a TGA file (told by its name). Each gives dots within the limits or a
// SceneError, never a crash, and no picture is decoded past its size limit. Start from the
// test pictures:
//   build/fuzz/texture_file_fuzzer -max_len=262144 /tmp/texture_corpus fuzz/corpus/texture_file_fuzzer

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/scene/texture_image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace scene = lumo3d::tools::scene;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"fuzz.png", "fuzz.tga"}) {
        try {
            const scene::DotPicture picture = scene::decode_texture_picture(bytes, name);
            const auto pixels = static_cast<std::uint64_t>(picture.width) * static_cast<std::uint64_t>(picture.height);
            if (picture.width <= 0 || picture.height <= 0 || pixels > scene::picture_limit::pixels ||
                picture.rgba.size() != pixels * 4) {
                std::abort();
            }
        } catch (const scene::SceneError&) {
        }
    }
    return 0;
}
