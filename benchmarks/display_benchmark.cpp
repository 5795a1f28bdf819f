// The frame clear and transfer and a dithered rectangle, through interrupt 7Ah on the machine,
// each beside a plain host loop that does the same work as a baseline:
//   clear_frame     memset of 64,000 bytes
//   transfer_frame  a table-free reference loop: every dot's four bits put into four host
//                   plane arrays one at a time
//   rectangle       the charger's read-modify-write of a whole-screen rectangle done directly
//                   on four host plane arrays

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "resident/service_environment.hpp"
#include "tests/support/service_machine.hpp"

namespace {

using lumo3d::FarPtr;
using lumo3d::testing::ServiceMachine;

constexpr std::size_t frame_bytes = 64000;
constexpr std::size_t plane_bytes = 16000;

// A machine with graphics started and a frame buffer of random bytes.
struct DisplayMachine {
    DisplayMachine() {
        frame = service.allocate(frame_bytes);
        const FarPtr environment = service.allocate(lumo3d::service_environment::size);
        service.write_far(environment + lumo3d::service_environment::frame_buffer, frame);
        service.client().set_environment(environment);
        service.call(14);
        std::mt19937 random(100);
        std::vector<std::uint8_t> bytes(frame_bytes);
        for (std::uint8_t& b : bytes) {
            b = static_cast<std::uint8_t>(random());
        }
        service.write_block(frame, bytes);
    }
    // One resident: the parity comparison would measure itself.
    ServiceMachine service{lumo3d::testing::Residents::native};
    FarPtr frame;
};

void clear_frame(benchmark::State& state) {
    DisplayMachine m;
    for (auto _ : state) {
        m.service.call(101);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame_bytes);
}
BENCHMARK(clear_frame);

void memset_baseline(benchmark::State& state) {
    std::vector<std::uint8_t> frame(frame_bytes, 0x5A);
    for (auto _ : state) {
        std::memset(frame.data(), 0, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame_bytes);
}
BENCHMARK(memset_baseline);

void transfer_frame(benchmark::State& state) {
    DisplayMachine m;
    for (auto _ : state) {
        m.service.call(100);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame_bytes);
}
BENCHMARK(transfer_frame);

void reference_transfer_baseline(benchmark::State& state) {
    std::vector<std::uint8_t> frame(frame_bytes);
    std::mt19937 random(100);
    for (std::uint8_t& b : frame) {
        b = static_cast<std::uint8_t>(random());
    }
    std::array<std::vector<std::uint8_t>, 4> planes;
    for (auto& p : planes) {
        p.assign(plane_bytes, 0);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < frame_bytes; ++i) {
            const std::size_t at = i / 4;
            const unsigned left_bit = static_cast<unsigned>(7 - 2 * (i % 4));
            for (unsigned p = 0; p < 4; ++p) {
                std::uint8_t byte = planes[p][at];
                const unsigned left = (frame[i] >> p) & 1u;
                const unsigned right = (frame[i] >> (p + 4)) & 1u;
                byte = static_cast<std::uint8_t>((byte & ~(3u << (left_bit - 1))) | left << left_bit |
                                                 right << (left_bit - 1));
                planes[p][at] = byte;
            }
        }
        benchmark::DoNotOptimize(planes[3].data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame_bytes);
}
BENCHMARK(reference_transfer_baseline);

void fill_rectangle(benchmark::State& state) {
    DisplayMachine m;
    const FarPtr colour = m.service.allocate(16);
    m.service.write_words(colour, std::vector<std::int16_t>{3, 7, 11, 16, 2, 4, 0, 0});
    const std::vector<std::uint16_t> block = {static_cast<std::uint16_t>(-320), 200,           319,
                                              static_cast<std::uint16_t>(-199), colour.offset, colour.segment};
    for (auto _ : state) {
        m.service.call_with_words(72, block);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * plane_bytes * 4);
}
BENCHMARK(fill_rectangle);

void read_modify_write_baseline(benchmark::State& state) {
    std::array<std::vector<std::uint8_t>, 4> planes;
    for (auto& p : planes) {
        p.assign(plane_bytes, 0x5A);
    }
    const std::uint8_t tiles[4][4] = {
        {0x55, 0x11, 0x44, 0x00}, {0x55, 0x88, 0x55, 0xAA}, {0xFF, 0xAA, 0xDD, 0xAA}, {0xFF, 0xFF, 0xFF, 0xFF}};
    for (auto _ : state) {
        for (std::size_t row = 0; row < 200; ++row) {
            for (std::size_t i = row * 80; i < row * 80 + 80; ++i) {
                const std::uint8_t data = 0xFF;
                for (unsigned p = 0; p < 4; ++p) {
                    planes[p][i] = static_cast<std::uint8_t>((planes[p][i] & ~data) | (data & tiles[p][row & 3]));
                }
            }
        }
        benchmark::DoNotOptimize(planes[3].data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * plane_bytes * 4);
}
BENCHMARK(read_modify_write_baseline);

}  // namespace

BENCHMARK_MAIN();
