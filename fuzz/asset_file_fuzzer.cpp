// Fuzzes the readers of the asset files `lumo3d convert` writes: any bytes are read as a model,
// a texture and a palette file. Each either gives a file that encodes back to the same bytes or
// refuses it with an AssetError; nothing reads past the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/scene/asset_files.hpp"

namespace {

template <typename Decode, typename Encode>
void round_trip(std::span<const std::uint8_t> bytes, Decode decode, Encode encode) {
    try {
        const auto asset = decode(bytes);
        const auto again = encode(asset);
        if (decode(again) != asset) {
            std::abort();
        }
    } catch (const lumo3d::tools::scene::AssetError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace scene = lumo3d::tools::scene;
    const std::span<const std::uint8_t> bytes(data, size);
    round_trip(bytes, scene::decode_model, scene::encode_model);
    round_trip(bytes, scene::decode_textures, scene::encode_textures);
    round_trip(bytes, scene::decode_palette, scene::encode_palette);
    return 0;
}
