// Scenes from files, timed: the demo's frames on the native resident, beside the frame clear and
// transfer alone; and the import of a large OBJ (about 50,000 faces, split over models and nodes),
// beside reading the OBJ alone. Build and run: build/default/scene_benchmark.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "client/service_client.hpp"
#include "resident/service_functions.hpp"
#include "tools/scene/obj_import.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_machine.hpp"

namespace lumo3d::tools::scene {
namespace {

const std::filesystem::path demo_scene{LUMO3D_SOURCE_DIR "/examples/demo/demo.toml"};

void demo_frames(benchmark::State& state) {
    const CompiledScene scene = load_scene(demo_scene);
    SceneMachine machine(scene, {});
    std::int32_t frame = 0;
    for (auto _ : state) {
        machine.render_frame(frame);
        frame = (frame + 1) % scene.frames;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(demo_frames)->Unit(benchmark::kMillisecond);

// The baseline: what every frame costs whatever the scene, the clear (101) and the transfer to
// the planes (100).
void clear_and_transfer(benchmark::State& state) {
    const CompiledScene scene = load_scene(demo_scene);
    SceneMachine machine(scene, {});
    client::ServiceClient client(machine.machine(), pc98::FarPtr::at(0x2000, 0));
    for (auto _ : state) {
        client.call(ServiceFunction::clear_frame);
        client.call(ServiceFunction::transfer_frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(clear_and_transfer)->Unit(benchmark::kMillisecond);

// A sphere of 250 x 200 quads: 50,000 faces, 50,002 vertices.
class LargeObj {
public:
    LargeObj() {
        m_folder = std::filesystem::temp_directory_path() / ("lumo3d_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        constexpr int around = 250, bands = 200;
        std::ofstream obj(m_folder / "large.obj");
        obj << "v 0 1 0\n";
        for (int j = 1; j < bands; ++j) {
            const double phi = 3.14159265358979 * j / bands;
            for (int i = 0; i < around; ++i) {
                const double theta = 2 * 3.14159265358979 * i / around;
                obj << "v " << std::sin(phi) * std::cos(theta) << ' ' << std::cos(phi) << ' '
                    << -std::sin(phi) * std::sin(theta) << '\n';
            }
        }
        obj << "v 0 -1 0\n";
        const auto at = [](int j, int i) { return 2 + (j - 1) * around + (i % around); };
        const int bottom = 2 + (bands - 1) * around;
        for (int i = 0; i < around; ++i) {
            obj << "f 1 " << at(1, i) << ' ' << at(1, i + 1) << '\n';
            obj << "f " << at(bands - 1, i) << ' ' << bottom << ' ' << at(bands - 1, i + 1) << '\n';
        }
        for (int j = 1; j + 1 < bands; ++j) {
            for (int i = 0; i < around; ++i) {
                obj << "f " << at(j, i) << ' ' << at(j + 1, i) << ' ' << at(j + 1, i + 1) << ' ' << at(j, i + 1)
                    << '\n';
            }
        }
        std::ofstream(m_folder / "large.toml") << "[models.large]\nobj = \"large.obj\"\nfit_size = 3000\n"
                                                  "[[node]]\nname = \"large\"\nmodels = [\"large\"]\n";
    }
    ~LargeObj() { std::filesystem::remove_all(m_folder); }
    LargeObj(const LargeObj&) = delete;
    LargeObj& operator=(const LargeObj&) = delete;
    std::filesystem::path obj() const { return m_folder / "large.obj"; }
    std::filesystem::path scene() const { return m_folder / "large.toml"; }

private:
    std::filesystem::path m_folder;
};

void import_large_obj(benchmark::State& state) {
    const LargeObj large;
    for (auto _ : state) {
        const CompiledScene scene = load_scene(large.scene());
        state.counters["faces"] = static_cast<double>(scene.polygon_count());
        state.counters["models"] = static_cast<double>(scene.models.size());
        state.counters["nodes"] = static_cast<double>(scene.nodes.size());
        benchmark::DoNotOptimize(scene.models.data());
    }
}
BENCHMARK(import_large_obj)->Unit(benchmark::kMillisecond);

// The baseline: reading the OBJ file alone (the line checks and the library).
void read_large_obj(benchmark::State& state) {
    const LargeObj large;
    for (auto _ : state) {
        const Mesh mesh = read_obj_file(large.obj());
        benchmark::DoNotOptimize(mesh.faces.data());
    }
}
BENCHMARK(read_large_obj)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumo3d::tools::scene

BENCHMARK_MAIN();
