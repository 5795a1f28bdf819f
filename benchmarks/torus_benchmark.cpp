// The torus of torus_scene.hpp on one resident.
//   native_draw       functions 101 + 50 + 0 on the native resident, flat and textured
//   native_clear, native_transfer, beside memset of the frame and a plain chunky-to-planar
//                     loop over the same bytes
//   program_frame     a frame (101 + 50 + 0 + 100) of LUMO3D.COM on the x86 processor, counting
//                     its instructions: the counters give them per frame and per function, the
//                     clocks an 80386 would take for the frame (pc98/cycle_estimate.hpp) and the
//                     frames a second that makes at 16, 20, 25 and 33 MHz
// The instruction counts are the same every run; the times are this machine's.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "benchmarks/frame_baselines.hpp"
#include "benchmarks/torus_scene.hpp"
#include "pc98/cycle_estimate.hpp"
#include "pc98/x86_processor.hpp"

namespace {

using lumo3d::benchmarks::Build;
using lumo3d::benchmarks::Surface;
using lumo3d::benchmarks::TorusScene;

using lumo3d::benchmarks::frame_bytes;

void native_draw(benchmark::State& state, Surface surface) {
    TorusScene scene(Build::native, surface);
    for (auto _ : state) {
        scene.draw();
    }
}
BENCHMARK_CAPTURE(native_draw, flat, Surface::flat)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(native_draw, textured, Surface::textured)->Unit(benchmark::kMicrosecond);

void native_clear(benchmark::State& state) {
    TorusScene scene(Build::native, Surface::flat);
    for (auto _ : state) {
        scene.clear();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_bytes));
}
BENCHMARK(native_clear)->Unit(benchmark::kMicrosecond);

void clear_baseline(benchmark::State& state) {
    std::vector<std::uint8_t> frame(frame_bytes, 1);
    for (auto _ : state) {
        std::memset(frame.data(), 0, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_bytes));
}
BENCHMARK(clear_baseline)->Unit(benchmark::kMicrosecond);

void native_transfer(benchmark::State& state) {
    TorusScene scene(Build::native, Surface::flat);
    scene.draw();
    for (auto _ : state) {
        scene.transfer();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_bytes));
}
BENCHMARK(native_transfer)->Unit(benchmark::kMicrosecond);

void transfer_baseline(benchmark::State& state) {
    lumo3d::benchmarks::ChunkyToPlanar loop;
    for (auto _ : state) {
        loop.run();
        benchmark::DoNotOptimize(loop.planes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame_bytes));
}
BENCHMARK(transfer_baseline)->Unit(benchmark::kMicrosecond);

// The 386 clock rates the frame rate is estimated at, in MHz.
constexpr std::array<int, 4> clock_rates = {16, 20, 25, 33};

// x86 instructions of LUMO3D.COM for one frame, and for each of its functions; the frame's
// estimated 80386 clocks and frames a second.
void program_frame(benchmark::State& state, Surface surface) {
    TorusScene scene(Build::program, surface);
    lumo3d::pc98::InstructionCounting& counting = *lumo3d::pc98::instruction_counting(scene.machine());
    lumo3d::pc98::CycleEstimate estimate(scene.machine().memory());
    double clocks = 0, unknown_forms = 0;
    const auto counted = [&](auto&& step) {
        estimate.reset();
        counting.start_counting(estimate.observer());
        step();
        counting.stop_counting();
        estimate.finish();
        clocks += static_cast<double>(estimate.clocks());
        unknown_forms += static_cast<double>(estimate.unknown_forms());
        return static_cast<double>(counting.instructions());
    };
    double clear = 0, transform = 0, render = 0, transfer = 0;
    for (auto _ : state) {
        clocks = 0;
        unknown_forms = 0;
        clear = counted([&] { scene.clear(); });
        transform = counted([&] { scene.transform(); });
        render = counted([&] { scene.render(); });
        transfer = counted([&] { scene.transfer(); });
    }
    const double frame = clear + transform + render + transfer;
    state.counters["frame"] = frame;
    state.counters["clocks386"] = clocks;
    state.counters["clocks_per_instruction"] = clocks / frame;
    state.counters["unknown_forms"] = unknown_forms;  // instructions the timing table had no line for
    for (const int mhz : clock_rates) {
        state.counters["fps" + std::to_string(mhz) + "MHz"] = mhz * 1e6 / clocks;
    }
    state.counters["f101"] = clear;
    state.counters["f50"] = transform;
    state.counters["f0"] = render;
    state.counters["f100"] = transfer;
    state.counters["f100_per_group"] = transfer / (frame_bytes / 8);
}
BENCHMARK_CAPTURE(program_frame, flat, Surface::flat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(program_frame, textured, Surface::textured)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
