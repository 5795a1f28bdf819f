// What the seal against pinholes costs a frame: a closed textured ball of 3072 triangles turning,
// as the tool now draws it (pairs of triangles joined into the flat quadrilaterals they make, and
// the seal: a flat polygon under each textured one), joined but not sealed, and, the baseline,
// neither (seal = false, join = false: every triangle as the file has it). Timed on the native
// resident; and, for what a PC-9801 would spend, frames of each on LUMO3D.COM under the x86
// processor with their instructions counted and the clocks an 80386 would take for them
// (docs/cycle-estimate.md), as counters. Build and run: build/default/seal_benchmark.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "generated/lumo3d_com_layout.hpp"
#include "pc98/cycle_estimate.hpp"
#include "pc98/x86_processor.hpp"
#include "tools/png_image.hpp"
#include "tools/scene/scene_file.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_machine.hpp"

namespace lumo3d::tools::scene {
namespace {

// The ball's OBJ, its texture and its scenes, in a folder of their own.
class TexturedBall {
public:
    TexturedBall() {
        m_folder = std::filesystem::temp_directory_path() / ("lumo3d_seal_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        pc98::RgbImage texture(64, 64);
        for (std::uint32_t y = 0; y < 64; ++y) {
            for (std::uint32_t x = 0; x < 64; ++x) {
                texture.set(x, y, pc98::Rgb{static_cast<std::uint8_t>(4 * x), static_cast<std::uint8_t>(4 * y), 160});
            }
        }
        write_png((m_folder / "ball.png").string(), texture);
        constexpr int segments = 48, rings = 32;
        std::ofstream obj(m_folder / "ball.obj");
        for (int j = 0; j <= rings; ++j) {
            for (int i = 0; i <= segments; ++i) {
                const double phi = std::numbers::pi * j / rings, theta = 2 * std::numbers::pi * i / segments;
                obj << "v " << std::sin(phi) * std::cos(theta) << ' ' << std::cos(phi) << ' '
                    << -std::sin(phi) * std::sin(theta) << "\nvt " << static_cast<double>(i) / segments << ' '
                    << 1 - static_cast<double>(j) / rings << '\n';
            }
        }
        for (int j = 0; j < rings; ++j) {
            for (int i = 0; i < segments; ++i) {
                const auto at = [&](int a, int b) {
                    const int k = 1 + b * (segments + 1) + a;
                    return std::to_string(k) + "/" + std::to_string(k);
                };
                obj << "f " << at(i, j) << ' ' << at(i, j + 1) << ' ' << at(i + 1, j + 1) << "\nf " << at(i, j) << ' '
                    << at(i + 1, j + 1) << ' ' << at(i + 1, j) << '\n';
            }
        }
    }
    ~TexturedBall() { std::filesystem::remove_all(m_folder); }
    TexturedBall(const TexturedBall&) = delete;
    TexturedBall& operator=(const TexturedBall&) = delete;

    // 0: neither joined nor sealed; 1: joined; 2: joined and sealed.
    CompiledScene scene(std::int64_t form) const {
        return compile_scene(parse_scene_text(
            std::string("[scene]\nframes = 36\n[camera]\nposition = [0, 0, -400]\n[models.ball]\nobj = \"ball.obj\"\n"
                        "fit_size = 120\ntexture = \"ball.png\"\nseal = ") +
                (form == 2 ? "true" : "false") + "\njoin = " + (form >= 1 ? "true" : "false") +
                "\n[[node]]\nname = \"ball\"\nangles = [20, 0, 0]\nspin = [0, 10, 0]\nmodels = [\"ball\"]\n",
            m_folder / "ball.toml"));
    }

private:
    std::filesystem::path m_folder;
};

void textured_ball_frames(benchmark::State& state) {
    const TexturedBall ball;
    const CompiledScene scene = ball.scene(state.range(0));
    SceneMachine machine(scene, {});
    std::int32_t frame = 0;
    for (auto _ : state) {
        machine.render_frame(frame);
        frame = (frame + 1) % scene.frames;
    }
    state.counters["polygons"] = scene.polygon_count();
    state.counters["client_bytes"] = static_cast<double>(machine.memory_use().client_bytes);
    state.SetItemsProcessed(state.iterations());
}
// 2: joined and sealed; 1: joined; 0: the baseline, neither.
BENCHMARK(textured_ball_frames)->ArgName("form")->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Frames on LUMO3D.COM, counted: the x86 instructions of every service call of a frame and the
// clocks a 386 would take for them, the mean of twelve frames over a whole turn of the ball.
void textured_ball_386(benchmark::State& state) {
    constexpr std::int32_t sample_step = 3;
    const TexturedBall ball;
    const CompiledScene scene = ball.scene(state.range(0));
    MachineOptions options;
    options.program_folder = std::filesystem::path(dos_program::folder);
    SceneMachine machine(scene, options);
    pc98::InstructionCounting& counting = *pc98::instruction_counting(machine.machine());
    pc98::CycleEstimate estimate(machine.machine().memory());
    double instructions = 0, clocks = 0;
    for (auto _ : state) {
        for (std::int32_t frame = 0; frame < scene.frames; frame += sample_step) {
            estimate.reset();
            counting.start_counting(estimate.observer());
            machine.render_frame(frame);
            counting.stop_counting();
            estimate.finish();
            instructions += static_cast<double>(counting.instructions());
            clocks += static_cast<double>(estimate.clocks());
        }
    }
    const double frames = static_cast<double>(state.iterations()) * (scene.frames / sample_step);
    state.counters["x86_instructions_a_frame"] = instructions / frames;
    state.counters["386_clocks_a_frame"] = clocks / frames;
    state.counters["polygons"] = scene.polygon_count();
}
BENCHMARK(textured_ball_386)->ArgName("form")->Arg(2)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace lumo3d::tools::scene

BENCHMARK_MAIN();
