// The torus of torus_mesh.hpp on the native resident beside Allegro 4 on the same mesh, and the
// frame's clear and transfer beside memset and a vectorised chunky-to-planar loop; at 576, 2304
// and 9216 triangles. After the run it prints the ratios of the medians (CPU time) and the growth
// with the triangles, the lines starting "growth" for a plot. Run with --benchmark_repetitions
// (3 by default) and --benchmark_enable_random_interleaving=true for alternating rounds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "benchmarks/allegro_torus.hpp"
#include "benchmarks/frame_baselines.hpp"
#include "benchmarks/torus_scene.hpp"
#include "pc98/cycle_estimate.hpp"
#include "pc98/x86_processor.hpp"

namespace {

using namespace lumo3d::benchmarks;

constexpr int finenesses[] = {1, 2, 4};  // 1x, 4x and 16x the triangles

int triangles(int fineness) {
    return 576 * fineness * fineness;
}

std::string surface_name(Surface surface) {
    return surface == Surface::flat ? "flat" : "textured";
}

// Keeps the median of each benchmark as it is reported.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // The median of the repetitions, or the one run when there are none.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !m_micros.contains(run.run_name.function_name))) {
                m_micros[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
                for (const auto& [name, counter] : run.counters) {
                    m_counters[run.run_name.function_name + "." + name] = counter.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Zero when the benchmark did not run (filtered out).
    double micros(const std::string& name) const {
        const auto found = m_micros.find(name);
        return found == m_micros.end() ? 0 : found->second;
    }
    double counter(const std::string& name) const {
        const auto found = m_counters.find(name);
        return found == m_counters.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> m_micros;
    std::map<std::string, double> m_counters;
};

// Frame bytes drawn on: both renderers should cover about the same part of the screen.
std::size_t covered_bytes(TorusScene& scene) {
    std::size_t covered = 0;
    for (std::uint32_t i = 0; i < frame_bytes; ++i) {
        covered += scene.machine().memory().read8(scene.frame_buffer() + i) != 0 ? 1 : 0;
    }
    return covered;
}

void register_all() {
    for (const int fineness : finenesses) {
        for (const Surface surface : {Surface::flat, Surface::textured}) {
            const std::string tail = surface_name(surface) + "/" + std::to_string(triangles(fineness));
            benchmark::RegisterBenchmark(("lumo3d_draw/" + tail).c_str(), [=](benchmark::State& state) {
                TorusScene scene(Build::native, surface, fineness);
                for (auto _ : state) {
                    scene.draw();
                }
                state.counters["models"] = scene.models();
                state.counters["covered"] = static_cast<double>(covered_bytes(scene));
                state.counters["client_bytes"] = scene.client_bytes();
                state.counters["dots"] = static_cast<double>(scene.recorded_draw().size());
            });
            // The floor: the frame's clear and its dots stored, run by run, nothing computed.
            benchmark::RegisterBenchmark(("floor_draw/" + tail).c_str(), [=](benchmark::State& state) {
                TorusScene scene(Build::native, surface, fineness);
                SpanStores stores(scene.recorded_draw());
                for (auto _ : state) {
                    stores.run();
                    benchmark::DoNotOptimize(stores.frame.data());
                    benchmark::ClobberMemory();
                }
            });
            benchmark::RegisterBenchmark(("allegro_draw/" + tail).c_str(), [=](benchmark::State& state) {
                AllegroTorus torus(surface == Surface::textured, fineness);
                for (auto _ : state) {
                    torus.draw();
                    benchmark::DoNotOptimize(torus.pixels());
                    benchmark::ClobberMemory();
                }
                state.counters["faces_drawn"] = static_cast<double>(torus.drawn());
                state.counters["covered"] = static_cast<double>(
                    std::count_if(torus.pixels(), torus.pixels() + frame_bytes, [](std::uint8_t b) { return b != 0; }));
                state.counters["dots"] = static_cast<double>(torus.dots_written());
            });
        }
    }
    // The parts of a flat 1x frame, each alone.
    benchmark::RegisterBenchmark("lumo3d_clear", [](benchmark::State& state) {
        TorusScene scene(Build::native, Surface::flat);
        for (auto _ : state) {
            scene.clear();
        }
    });
    benchmark::RegisterBenchmark("lumo3d_transform", [](benchmark::State& state) {
        TorusScene scene(Build::native, Surface::flat);
        for (auto _ : state) {
            scene.transform();
        }
    });
    benchmark::RegisterBenchmark("lumo3d_render", [](benchmark::State& state) {
        TorusScene scene(Build::native, Surface::flat);
        scene.draw();
        for (auto _ : state) {
            scene.render();
        }
    });
    benchmark::RegisterBenchmark("lumo3d_transfer", [](benchmark::State& state) {
        TorusScene scene(Build::native, Surface::flat);
        scene.draw();
        for (auto _ : state) {
            scene.transfer();
        }
    });
    benchmark::RegisterBenchmark("memset", [](benchmark::State& state) {
        std::vector<std::uint8_t> frame(frame_bytes, 1);
        for (auto _ : state) {
            std::memset(frame.data(), 0, frame.size());
            benchmark::DoNotOptimize(frame.data());
            benchmark::ClobberMemory();
        }
    });
    benchmark::RegisterBenchmark("chunky_to_planar", [](benchmark::State& state) {
        ChunkyToPlanar loop;
        for (auto _ : state) {
            loop.run();
            benchmark::DoNotOptimize(loop.planes.data());
            benchmark::ClobberMemory();
        }
    });
    // LUMO3D.COM's x86 instructions and estimated 80386 clocks for a frame (101 + 50 + 0 + 100), by
    // function: the same every run.
    for (const int fineness : finenesses) {
        for (const Surface surface : {Surface::flat, Surface::textured}) {
            const std::string name =
                "program_frame/" + surface_name(surface) + "/" + std::to_string(triangles(fineness));
            benchmark::RegisterBenchmark(
                name.c_str(),
                [=](benchmark::State& state) {
                    TorusScene scene(Build::program, surface, fineness);
                    auto& counting = *lumo3d::pc98::instruction_counting(scene.machine());
                    lumo3d::pc98::CycleEstimate estimate(scene.machine().memory());
                    const auto counted = [&](const char* function, auto&& step) {
                        estimate.reset();
                        counting.start_counting(estimate.observer());
                        step();
                        counting.stop_counting();
                        estimate.finish();
                        state.counters[std::string("i") + function] = static_cast<double>(counting.instructions());
                        state.counters[std::string("c") + function] = static_cast<double>(estimate.clocks());
                    };
                    for (auto _ : state) {
                        counted("101", [&] { scene.clear(); });
                        counted("50", [&] { scene.transform(); });
                        counted("0", [&] { scene.render(); });
                        counted("100", [&] { scene.transfer(); });
                    }
                    double instructions = 0, clocks = 0;
                    for (const char* f : {"101", "50", "0", "100"}) {
                        instructions += state.counters[std::string("i") + f];
                        clocks += state.counters[std::string("c") + f];
                    }
                    state.counters["instructions"] = instructions;
                    state.counters["clocks"] = clocks;
                })
                ->Iterations(1)
                ->Repetitions(1);
        }
    }
}

// A host figure beside its anchor and its floor: the ratio to the anchor, and how far above its
// floor it stands.
void print_host(const char* figure, double ours, const char* anchor, double theirs, const char* floor, double least) {
    std::printf("%-30s %9.1f us  %-28s %9.1f us  %5.2f  %-24s %9.1f us  %5.2f\n", figure, ours, anchor, theirs,
                theirs > 0 ? ours / theirs : 0.0, floor, least, least > 0 ? ours / least : 0.0);
}

// A LUMO3D.COM figure beside its target and its floor on the 386.
void print_program(const char* figure, double instructions, double clocks, const char* target, const char* floor,
                   int decimals = 0) {
    std::printf("%-34s %12.*f %13.*f  %-26s %s\n", figure, decimals, instructions, decimals, clocks, target, floor);
}

void print_summary(const MedianReporter& r) {
    std::printf(
        "\nSide by side on the host (CPU time, medians of the repetitions, native resident); the floor stores "
        "the frame's dots and nothing else:\n");
    std::printf("%-30s %12s  %-28s %12s  %5s  %-24s %12s  %5s\n", "figure", "lumo3d", "anchor", "", "ratio", "floor",
                "", "above");
    for (const int fineness : finenesses) {
        const std::string n = std::to_string(triangles(fineness));
        for (const Surface surface : {Surface::flat, Surface::textured}) {
            const std::string tail = surface_name(surface) + "/" + n;
            const std::string figure = surface_name(surface) + " frame 101+50+0, " + n;
            const std::string anchor =
                std::string("Allegro 4 polygon3d ") + (surface == Surface::flat ? "FLAT" : "ATEX");
            print_host(figure.c_str(), r.micros("lumo3d_draw/" + tail), anchor.c_str(),
                       r.micros("allegro_draw/" + tail), "clear + the dots stored", r.micros("floor_draw/" + tail));
        }
    }
    print_host("clear (101)", r.micros("lumo3d_clear"), "memset of 64,000 bytes", r.micros("memset"),
               "memset of 64,000 bytes", r.micros("memset"));
    print_host("transfer (100)", r.micros("lumo3d_transfer"), "vectorised chunky-to-planar",
               r.micros("chunky_to_planar"), "memset of the planes", r.micros("memset"));
    std::printf(
        "\nParts of a flat 576-triangle frame: clear %.1f us, transform %.1f us, render %.1f us, transfer %.1f us\n",
        r.micros("lumo3d_clear"), r.micros("lumo3d_transform"), r.micros("lumo3d_render"), r.micros("lumo3d_transfer"));
    std::printf(
        "\nDots written a frame (a dot pair, one frame byte, for each store; a byte written twice counts "
        "twice):\n");
    std::printf("%-22s %10s %10s %7s\n", "frame", "lumo3d", "Allegro", "ratio");
    for (const int fineness : finenesses) {
        for (const Surface surface : {Surface::flat, Surface::textured}) {
            const std::string tail = surface_name(surface) + "/" + std::to_string(triangles(fineness));
            const double ours = r.counter("lumo3d_draw/" + tail + ".dots");
            const double theirs = r.counter("allegro_draw/" + tail + ".dots");
            std::printf("%-22s %10.0f %10.0f %7.2f\n", tail.c_str(), ours, theirs, theirs > 0 ? ours / theirs : 0.0);
        }
    }
    const auto counter = [&](const std::string& frame, const char* what) {
        return r.counter("program_frame/" + frame + "." + what);
    };
    std::printf("\nLUMO3D.COM on the machine's x86 processor (estimated 80386 clocks, no wait states):\n");
    std::printf("%-34s %12s %13s  %-26s %s\n", "figure", "instructions", "clocks", "target", "floor");
    char floor[128];
    for (const Surface surface : {Surface::flat, Surface::textured}) {
        const std::string frame = surface_name(surface) + "/576";
        // The least a 386 could spend: the clear and the transfer's floors and a REP STOSB's 5
        // clocks for each dot written.
        const double dots = r.counter("lumo3d_draw/" + frame + ".dots");
        std::snprintf(floor, sizeof floor, "%.0f clocks", 80005 + 96000 + 5 * dots);
        print_program((surface_name(surface) + " frame 101+50+0+100, 576").c_str(), counter(frame, "instructions"),
                      counter(frame, "clocks"), surface == Surface::flat ? "<= 1.0 M, <= 4.0 M" : "<= 1.3 M, <= 6.5 M",
                      floor);
    }
    print_program("transfer (100) per 8-byte group", counter("flat/576", "i100") / 8000,
                  counter("flat/576", "c100") / 8000, "<= 40, <= 100",
                  "4 instructions, 12 clocks (its loads and stores)", 1);
    print_program("clear (101)", counter("flat/576", "i101"), counter("flat/576", "c101"), "<= 90,000 clocks",
                  "80,005 clocks (REP STOSD)");
    std::printf("\nFrames a second on a 386 at   16 MHz  20 MHz  25 MHz  33 MHz\n");
    for (const Surface surface : {Surface::flat, Surface::textured}) {
        const double clocks = counter(surface_name(surface) + "/576", "clocks");
        std::printf("%-28s", (surface_name(surface) + " frame, 576").c_str());
        for (const int mhz : {16, 20, 25, 33}) {
            std::printf(" %7.2f", clocks > 0 ? mhz * 1e6 / clocks : 0.0);
        }
        std::printf("\n");
    }
    std::printf("\nGrowth (101+50+0 in us; LUMO3D.COM frame 101+50+0+100 in x86 instructions):\n");
    std::printf("%-7s %9s %12s %13s %13s %14s %14s %14s %8s %12s\n", "growth", "triangles", "lumo3d_flat", "lumo3d_tex",
                "allegro_flat", "allegro_atex", "com_flat_ins", "com_tex_ins", "models", "client_bytes");
    for (const int fineness : finenesses) {
        const std::string n = std::to_string(triangles(fineness));
        std::printf("%-7s %9d %12.1f %13.1f %13.1f %14.1f %14.0f %14.0f %8.0f %12.0f\n", "growth", triangles(fineness),
                    r.micros("lumo3d_draw/flat/" + n), r.micros("lumo3d_draw/textured/" + n),
                    r.micros("allegro_draw/flat/" + n), r.micros("allegro_draw/textured/" + n),
                    counter("flat/" + n, "instructions"), counter("textured/" + n, "instructions"),
                    r.counter("lumo3d_draw/textured/" + n + ".models"),
                    r.counter("lumo3d_draw/textured/" + n + ".client_bytes"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_all();
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3";
    // Repetitions unless asked otherwise: the summary reads medians.
    if (std::none_of(arguments.begin(), arguments.end(),
                     [](const char* a) { return std::strncmp(a, "--benchmark_repetitions", 23) == 0; })) {
        arguments.insert(arguments.begin() + 1, repetitions.data());
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_summary(reporter);
    return 0;
}
