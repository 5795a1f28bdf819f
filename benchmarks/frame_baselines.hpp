#pragma once
// What a frame's clear and transfer are measured against: memset of the 64,000 frame bytes, and
// chunky to planar in a loop the compiler vectorises.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumo3d::benchmarks {

inline constexpr std::size_t frame_bytes = 64000;

// Four frame bytes, read as one little-endian word, give a plane byte by shifts and masks.
inline std::uint8_t plane_byte(std::uint32_t bytes, unsigned plane) {
    const std::uint32_t reversed = __builtin_bswap32(bytes);
    std::uint32_t pairs = (((reversed >> plane) & 0x01010101u) << 1) | ((reversed >> (plane + 4)) & 0x01010101u);
    pairs = (pairs | (pairs >> 6)) & 0x000F000Fu;
    return static_cast<std::uint8_t>(pairs | (pairs >> 12));
}

// The frame as words, and its four planes.
struct ChunkyToPlanar {
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(frame_bytes / 4);
    std::vector<std::uint8_t> planes = std::vector<std::uint8_t>(frame_bytes);

    ChunkyToPlanar() {
        for (std::size_t i = 0; i < frame.size(); ++i) {
            frame[i] = static_cast<std::uint32_t>(i * 2654435761u);
        }
    }
    // Vectorised: its file is compiled with -O3 -mssse3 (byte shuffles), which -O2 leaves scalar.
    void run();
};

}  // namespace lumo3d::benchmarks
