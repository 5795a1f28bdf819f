#pragma once
// A compiled scene built into a fresh machine and rendered there as an application would: LUMO3D
// is installed at the DOS prompt (the native resident, or LUMO3D.COM from a program folder on the
// x86 processor), the textures are loaded into pages of expanded memory the client allocates with
// INT 67h, the records are laid out in client memory with the client builders, and then:
//   once:       functions 13 (environment), 14 (graphics), 18 (palette, each entry), 19 (the
//               clip window, when the scene gives one), 35 (projection) and 9 (depth range);
//   each frame: function 12 for every node's and the camera's angles, 52 or 50 (the tree into
//               view space), the colour bytes of faces lit by a light of the world or the camera
//               (flat_light.hpp), 101 (clear), 0 (render) and 100 (to the display planes);
//   then, for a scene with outline-mode models: function 10 with mode 1, and for each outline
//               node (function 0 passes it by) 71, which records its model's outlines in the
//               OutlineList named once with function 36, and 33 for every edge recorded; at the
//               end 10 with mode 0 again.
// Client memory: parameter blocks at 2000:0000, records from 2010:0000 up to 9FFF:FFFF.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/record_builder.hpp"
#include "client/service_client.hpp"
#include "pc98/display/rgb_image.hpp"
#include "pc98/machine.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/scene/camera_placement.hpp"
#include "tools/scene/client_memory.hpp"
#include "tools/scene/compiled_scene.hpp"
#include "tools/scene/flat_light.hpp"

namespace lumo3d::tools::scene {

struct MemoryUse {
    std::uint32_t client_bytes = 0;  // records, buffers, tables and the frame buffer
    std::uint16_t ems_pages = 0;
};

class SceneMachine {
public:
    // Throws ClientMemoryShortage when the scene does not fit client memory, before anything is
    // built, and SceneError when the service cannot be installed or does not answer a first call.
    SceneMachine(const CompiledScene& scene, const MachineOptions& options);
    ~SceneMachine();
    SceneMachine(const SceneMachine&) = delete;
    SceneMachine& operator=(const SceneMachine&) = delete;

    void render_frame(std::int32_t frame);
    // The frame seen from `camera` instead of the scene's own camera (a viewer's).
    void render_frame(std::int32_t frame, const CameraPlacement& camera);

    // What the monitor shows, 640 x 400 (each frame row on two rasters).
    pc98::RgbImage monitor_picture() const;
    // The frame buffer as `png frame` writes it, 640 x 200.
    pc98::RgbImage frame_buffer_picture() const;

    const MemoryUse& memory_use() const { return m_use; }
    pc98::Machine& machine() { return *m_machine; }
    // Where node `index` of the scene lies in client memory: its view fields after a frame.
    pc98::FarPtr node_record(std::size_t index) const { return m_node_records.at(index); }

private:
    void check_service_answers(const std::string& resident);
    pc98::FarPtr allocate(std::uint32_t bytes);
    void place_node(std::size_t node, std::int32_t frame);
    void light_flat_faces();
    void draw_outlines();
    void draw_outline_edge(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                           std::uint8_t colour_byte);

    const CompiledScene& m_scene;
    std::unique_ptr<pc98::Machine> m_machine;
    std::unique_ptr<client::ServiceClient> m_client;
    std::unique_ptr<client::RecordBuilder> m_records;
    ClientMemoryLayout m_layout;
    MemoryUse m_use;
    client::BuiltEnvironment m_environment;
    pc98::FarPtr m_scene_record;
    pc98::FarPtr m_scratch_matrix;
    std::vector<pc98::FarPtr> m_node_records;    // by node index
    std::vector<pc98::FarPtr> m_polygon_arrays;  // by model index
    FlatLightTable m_light;
    pc98::FarPtr m_outline_list;           // room for the largest outline model; none without
    std::uint16_t m_outline_capacity = 0;  // entries
};

}  // namespace lumo3d::tools::scene
