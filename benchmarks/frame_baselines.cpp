#include "benchmarks/frame_baselines.hpp"

namespace lumo3d::benchmarks {

void ChunkyToPlanar::run() {
    constexpr std::size_t plane_bytes = frame_bytes / 4;
    // Plain pointers: a byte store through the vectors' own would oblige a reload of their data.
    const std::uint32_t* in = frame.data();
    for (unsigned plane = 0; plane < 4; ++plane) {
        std::uint8_t* out = planes.data() + plane * plane_bytes;
        for (std::size_t i = 0; i < plane_bytes; ++i) {
            out[i] = plane_byte(in[i], plane);
        }
    }
}

}  // namespace lumo3d::benchmarks
