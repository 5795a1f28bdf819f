#pragma once
// A torus of 576 triangles (24 steps around, 12 around the tube; fineness k multiplies both, and
// the mesh is split into models of at most 1872 polygons, three a node) in front of the camera, on one
// machine with one build of the resident installed: the native resident, or LUMO3D.COM on the
// machine's x86 processor. A frame is functions 101 (clear), 50 (transform), 0 (render) and 100
// (transfer), with every polygon flat or every polygon textured from expanded memory.

#include <cstdint>
#include <memory>
#include <vector>

#include "client/record_builder.hpp"
#include "client/service_client.hpp"
#include "pc98/machine.hpp"

namespace lumo3d::benchmarks {

enum class Build : std::uint8_t { native, program };
enum class Surface : std::uint8_t { flat, textured };

class TorusScene {
public:
    TorusScene(Build build, Surface surface, int fineness = 1);

    int triangles() const { return m_triangles; }
    int models() const { return m_models; }
    // Client memory the records, work buffers and frame take.
    std::uint32_t client_bytes() const { return m_client_bytes; }

    void clear() { m_client->call(101); }
    void transform() { m_client->transform_scene_camera(m_scene); }
    void render() { m_client->render_scene(m_scene); }
    void transfer() { m_client->call(100); }
    // 101 + 50 + 0.
    void draw() {
        clear();
        transform();
        render();
    }
    void frame() {
        draw();
        transfer();
    }

    // The frame's bytes the next draw() writes, in order, a byte offset for every dot pair
    // written (twice where a later polygon writes it again): the frame's pages record them
    // through the page table meanwhile.
    std::vector<std::uint16_t> recorded_draw();

    pc98::Machine& machine() { return *m_machine; }
    // The client's frame buffer: 320 x 200 bytes, two dots each.
    FarPtr frame_buffer() const { return m_frame_buffer; }

private:
    FarPtr allocate(std::uint32_t bytes);

    std::unique_ptr<pc98::Machine> m_machine;
    std::unique_ptr<client::ServiceClient> m_client;
    std::unique_ptr<client::RecordBuilder> m_records;
    static constexpr std::uint32_t first_free = 0x20100;
    std::uint32_t m_next_free = first_free;
    std::uint32_t m_client_bytes = 0;
    int m_triangles = 0;
    int m_models = 0;
    FarPtr m_scene;
    FarPtr m_frame_buffer;
};

}  // namespace lumo3d::benchmarks
