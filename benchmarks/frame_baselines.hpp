#pragma once
// What a frame's clear and transfer are measured against: memset of the 64,000 frame bytes, and
// chunky to planar in a loop the compiler vectorises.

#include <algorithm>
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

// The least a frame's drawing can cost on the host: its clear and one store for each dot a frame
// writes, as runs of consecutive frame bytes, each stored by memset.
struct SpanStores {
    struct Run {
        std::uint16_t at, bytes;
    };
    std::vector<Run> runs;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(frame_bytes);

    // Byte offsets of the frame in the order they were written.
    explicit SpanStores(const std::vector<std::uint16_t>& writes) {
        for (const std::uint16_t at : writes) {
            if (!runs.empty() && runs.back().at + runs.back().bytes == at) {
                ++runs.back().bytes;
            } else {
                runs.push_back({at, 1});
            }
        }
    }
    void run() {
        std::fill(frame.begin(), frame.end(), std::uint8_t{0});
        for (const Run& r : runs) {
            std::fill_n(frame.begin() + r.at, r.bytes, std::uint8_t{0x5A});
        }
    }
};

}  // namespace lumo3d::benchmarks
