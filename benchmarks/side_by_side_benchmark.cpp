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
    // LUMO3D.COM's x86 instructions for a flat frame (101 + 50 + 0 + 100): the same every run.
    for (const int fineness : finenesses) {
        benchmark::RegisterBenchmark(("program_frame/flat/" + std::to_string(triangles(fineness))).c_str(),
                                     [=](benchmark::State& state) {
                                         TorusScene scene(Build::program, Surface::flat, fineness);
                                         auto& counting = *lumo3d::pc98::instruction_counting(scene.machine());
                                         for (auto _ : state) {
                                             counting.start_counting();
                                             scene.frame();
                                             counting.stop_counting();
                                         }
                                         state.counters["instructions"] = static_cast<double>(counting.instructions());
                                     })
            ->Iterations(1)
            ->Repetitions(1);
    }
}

void print_ratio(const char* figure, double ours, const char* anchor, double theirs) {
    std::printf("%-34s %10.1f us  %-30s %10.1f us  %6.2f\n", figure, ours, anchor, theirs,
                theirs > 0 ? ours / theirs : 0.0);
}

void print_summary(const MedianReporter& r) {
    std::printf("\nSide by side (CPU time, medians of the repetitions, native resident):\n");
    std::printf("%-34s %13s  %-30s %13s  %6s\n", "figure", "lumo3d", "anchor", "", "ratio");
    print_ratio("flat frame 101+50+0, 576", r.micros("lumo3d_draw/flat/576"), "Allegro 4 polygon3d FLAT",
                r.micros("allegro_draw/flat/576"));
    print_ratio("textured frame 101+50+0, 576", r.micros("lumo3d_draw/textured/576"), "Allegro 4 polygon3d ATEX",
                r.micros("allegro_draw/textured/576"));
    print_ratio("clear (101)", r.micros("lumo3d_clear"), "memset of 64,000 bytes", r.micros("memset"));
    print_ratio("transfer (100)", r.micros("lumo3d_transfer"), "vectorised chunky-to-planar",
                r.micros("chunky_to_planar"));
    std::printf(
        "\nParts of a flat 576-triangle frame: clear %.1f us, transform %.1f us, render %.1f us, transfer %.1f us\n",
        r.micros("lumo3d_clear"), r.micros("lumo3d_transform"), r.micros("lumo3d_render"), r.micros("lumo3d_transfer"));
    std::printf("\nGrowth (101+50+0 in us; LUMO3D.COM frame 101+50+0+100 in x86 instructions):\n");
    std::printf("%-7s %9s %12s %13s %13s %14s %14s %8s %12s\n", "growth", "triangles", "lumo3d_flat", "lumo3d_tex",
                "allegro_flat", "allegro_atex", "com_flat_ins", "models", "client_bytes");
    for (const int fineness : finenesses) {
        const std::string n = std::to_string(triangles(fineness));
        std::printf("%-7s %9d %12.1f %13.1f %13.1f %14.1f %14.0f %8.0f %12.0f\n", "growth", triangles(fineness),
                    r.micros("lumo3d_draw/flat/" + n), r.micros("lumo3d_draw/textured/" + n),
                    r.micros("allegro_draw/flat/" + n), r.micros("allegro_draw/textured/" + n),
                    r.counter("program_frame/flat/" + n + ".instructions"),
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
