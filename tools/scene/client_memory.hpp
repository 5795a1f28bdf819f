#pragma once
// The client memory a scene's records take in the machine, and the message when they do not fit.
// The scene machine lays the records out from 2010:0000 (the parameter blocks lie at 2000:0000)
// up to the end of segment 9FFFh, each block on a paragraph boundary; the same layout, made in
// a scratch memory, measures a scene before anything is built, so that a scene too big for the
// machine is refused with what it needs and what there is.

#include <cstdint>
#include <string>

#include "pc98/address.hpp"
#include "pc98/memory_map.hpp"
#include "tools/scene/compiled_scene.hpp"
#include "tools/scene/scene_error.hpp"

namespace lumo3d::tools::scene {

namespace client_area {
inline constexpr std::uint32_t first = 0x20100;  // linear
inline constexpr std::uint32_t end = (static_cast<std::uint32_t>(pc98::memory_map::client_last_segment) + 1) * 16;
inline constexpr std::uint32_t bytes = end - first;  // 524032
}  // namespace client_area

// Hands out blocks from `first` on, each on a paragraph boundary; knows no end of its own.
class ClientMemoryLayout {
public:
    explicit ClientMemoryLayout(std::uint32_t first = client_area::first) : m_first(first), m_next(first) {}

    pc98::FarPtr take(std::uint32_t bytes);
    // Where the next block would start, and the bytes from `first` to there.
    std::uint32_t next() const { return m_next; }
    std::uint32_t used() const { return m_next - m_first; }

private:
    std::uint32_t m_first;
    std::uint32_t m_next;  // linear, one past the last block handed out
};

// What a scene needs of client memory, and the counts that make it.
struct ClientMemoryNeed {
    std::uint32_t bytes = 0;  // records, work buffers, tables, the frame buffer, the outline list
    // The compiler stopped building records once the models alone passed the client memory: the
    // bytes are those of the models' records, and the nodes and buffers come on top.
    bool models_only = false;
    int models = 0;
    int polygons = 0;
    int vertices = 0;
    int nodes = 0;
};

// A scene that does not fit the machine's client memory.
class ClientMemoryShortage : public SceneError {
public:
    ClientMemoryShortage(const std::string& file, const ClientMemoryNeed& need);
    const ClientMemoryNeed& need() const { return m_need; }

private:
    ClientMemoryNeed m_need;
};

// The room for one entry a polygon of the largest outline-mode model; 0 without one.
std::uint16_t outline_list_capacity(const CompiledScene& scene);
std::uint32_t outline_list_bytes(std::uint16_t capacity);

// Everything the scene machine will lay out for `scene`, byte for byte.
ClientMemoryNeed measure_client_memory(const CompiledScene& scene);
// The bytes of one model's records (vertices, polygons, the Model), as the scene machine lays them.
std::uint32_t model_record_bytes(const client::ModelDescription& model);

}  // namespace lumo3d::tools::scene
