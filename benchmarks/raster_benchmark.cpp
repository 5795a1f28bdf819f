// The rasterizer's hot paths through interrupt 7Ah on the machine, each beside a plain host
// loop that does the same arithmetic as a baseline:
//   transform_object  a model of 1000 vertices and 250 polygons, all facing away from the eye,
//                     so the drawer transforms and tests them and draws nothing; the baseline
//                     turns the same vectors in host arrays
//   flat fill         a polygon over the whole frame (function 22); the baseline is a memset
//                     per row
//   textured fill     the same polygon with a texture (function 102); the baseline walks u
//                     and v across each row in host arrays

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tests/support/service_machine.hpp"

namespace {

using lumo3d::FarPtr;
using lumo3d::LongVector3;
using lumo3d::Vector3;
using lumo3d::client::ModelDescription;
using lumo3d::client::PolygonDescription;
using lumo3d::testing::ServiceMachine;

constexpr int vertex_count = 1000;
constexpr int polygon_count = 250;
constexpr std::size_t frame_bytes = 64000;

struct DrawingMachine {
    DrawingMachine() : environment(service.set_standard_environment({1024, 512, 16})) {
        service.call(14);
        service.client().set_projection(256, 0);
        service.client().set_depth_limits(10, 100000);
    }
    // One resident: the parity comparison would measure itself.
    ServiceMachine service{lumo3d::testing::Residents::native};
    lumo3d::client::BuiltEnvironment environment;
};

void transform_object(benchmark::State& state) {
    DrawingMachine m;
    ModelDescription model{.radius = 100};
    for (int i = 0; i < vertex_count; ++i) {
        model.vertices.push_back({static_cast<std::int16_t>(i % 97 - 48), static_cast<std::int16_t>(i % 89 - 44),
                                  static_cast<std::int16_t>(i % 83 - 41)});
    }
    for (int k = 0; k < polygon_count; ++k) {
        model.polygons.push_back(
            PolygonDescription{.vertex_numbers = {static_cast<std::int16_t>(k), static_cast<std::int16_t>(k + 1),
                                                  static_cast<std::int16_t>(k + 2)},
                               .reference_point = {0, 0, 0},
                               .normal = {0, 0, -1024}});
    }
    const FarPtr at = m.service.records().add_model(model);
    const lumo3d::client::BuiltScene scene = m.service.records().add_scene(lumo3d::client::SceneDescription{
        .roots = {lumo3d::client::NodeDescription{.local_position = {0, 0, 500},
                                                  .local_rotation = {{887, 0, -512, 0, 1024, 0, 512, 0, 887}},
                                                  .models = {at}}}});
    m.service.client().transform_scene_camera(scene.at);
    for (auto _ : state) {
        m.service.client().draw_node(scene.roots[0].at);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (vertex_count + 2 * polygon_count));
}
BENCHMARK(transform_object);

void transform_baseline(benchmark::State& state) {
    const std::int32_t m[9] = {887, 0, -512, 0, 1024, 0, 512, 0, 887};
    std::vector<Vector3> in(vertex_count + 2 * polygon_count);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = {static_cast<std::int16_t>(i % 97), static_cast<std::int16_t>(i % 89),
                 static_cast<std::int16_t>(i % 83)};
    }
    std::vector<LongVector3> out(in.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            const std::int32_t x = in[i].x, y = in[i].y, z = in[i].z;
            out[i] = {((x * m[0] + y * m[3] + z * m[6]) >> 10) + 0, ((x * m[1] + y * m[4] + z * m[7]) >> 10) + 0,
                      ((x * m[2] + y * m[5] + z * m[8]) >> 10) + 500};
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(in.size()));
}
BENCHMARK(transform_baseline);

void flat_fill(benchmark::State& state) {
    DrawingMachine m;
    const FarPtr polygon = m.service.allocate(6 + 16);
    const FarPtr colour = m.service.allocate(2);
    m.service.write8(colour, 0x35);
    m.service.write_words(polygon, std::vector<std::int16_t>{0, 0, 4, -320, 200, 319, 200, 319, -199, -320, -199});
    for (auto _ : state) {
        m.service.client().fill_flat_polygon(polygon, colour);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame_bytes);
}
BENCHMARK(flat_fill);

void flat_fill_baseline(benchmark::State& state) {
    std::vector<std::uint8_t> frame(frame_bytes);
    for (auto _ : state) {
        for (std::size_t row = 0; row < 200; ++row) {
            std::memset(frame.data() + row * 320, 0x35, 320);
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame_bytes);
}
BENCHMARK(flat_fill_baseline);

void textured_fill(benchmark::State& state) {
    DrawingMachine m;
    const std::uint16_t handle = m.service.call_expanded_memory(0x4300, 4).dx;
    m.service.write16(m.environment.record + 54, handle);
    m.service.client().set_environment(m.environment.record);
    const FarPtr descriptor = m.service.allocate(6);
    m.service.write16(descriptor, 255);
    const FarPtr polygon = m.service.allocate(6 + 16);
    const FarPtr tex_coords = m.service.allocate(3 + 8);
    m.service.write_block(tex_coords + 3, std::vector<std::uint8_t>{0, 0, 255, 0, 255, 255, 0, 255});
    for (auto _ : state) {
        // The filler turns the vertices into frame coordinates in place: write them each time.
        m.service.write_words(polygon, std::vector<std::int16_t>{0, 0, 4, -320, 200, 319, 200, 319, -199, -320, -199});
        m.service.client().fill_textured_polygon(descriptor, polygon, tex_coords);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame_bytes);
}
BENCHMARK(textured_fill);

void textured_fill_baseline(benchmark::State& state) {
    std::vector<std::uint8_t> texture(65536);
    for (std::size_t i = 0; i < texture.size(); ++i) {
        texture[i] = static_cast<std::uint8_t>(i * 7);
    }
    std::vector<std::uint8_t> frame(frame_bytes);
    for (auto _ : state) {
        for (std::int32_t y = 0; y < 200; ++y) {
            std::int32_t u = 0;
            const std::int32_t v = y * 255 * 8192 / 199;
            const std::int32_t du = 255 * 8192 / 319;
            for (std::int32_t x = 0; x < 320; ++x) {
                frame[static_cast<std::size_t>(y * 320 + x)] =
                    texture[static_cast<std::size_t>(((v >> 13) * 256 + (u >> 13)) & 0xFFFF)];
                u += du;
            }
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * frame_bytes);
}
BENCHMARK(textured_fill_baseline);

}  // namespace

BENCHMARK_MAIN();
