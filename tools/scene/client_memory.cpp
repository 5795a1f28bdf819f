/*
 * Measures the client memory a scene takes by running the real record builder over a scratch
 * memory, with a layout that hands out blocks and counts how far it has come. The outline list is
 * added after the records when a model needs one. The result is a ClientMemoryNeed, which
 * ClientMemoryShortage turns into its message.
 */
#include "tools/scene/client_memory.hpp"

#include <algorithm>
#include <memory>

#include "client/record_builder.hpp"
#include "pc98/memory.hpp"
#include "scene/outline_list.hpp"
#include "tools/scene/scene_records.hpp"

namespace lumo3d::tools::scene {

namespace {

// "1 vertex", "2 vertices".
std::string counted(int count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

std::string need_text(const ClientMemoryNeed& need) {
    const std::string text = counted(need.polygons, "polygon", "polygons") + " and " +
                             counted(need.vertices, "vertex", "vertices") + " in " +
                             counted(need.models, "model", "models");
    // The node count is left out here, as the bytes do not cover the nodes yet.
    if (need.models_only) {
        return "at least " + std::to_string(need.bytes) + " bytes for its models alone (" + text +
               "; the nodes and work buffers come on top)";
    }
    return std::to_string(need.bytes) + " bytes (" + text + ", " + counted(need.nodes, "node", "nodes") +
           ", with the work buffers and the frame buffer)";
}

}  // namespace

// Rounds up to a paragraph, so the offset is 0: after 20 bytes at 2010:0000 the next block starts
// at 2012:0000. An empty block takes one byte and so keeps an address of its own.
pc98::FarPtr ClientMemoryLayout::take(std::uint32_t bytes) {
    const std::uint32_t at = (m_next + 15) & ~15u;
    m_next = at + std::max<std::uint32_t>(bytes, 1);
    return pc98::FarPtr::at(static_cast<std::uint16_t>(at >> 4), 0);
}

ClientMemoryShortage::ClientMemoryShortage(const std::string& file, const ClientMemoryNeed& need)
    : SceneError(SourcePlace{file}, "the scene does not fit the client memory of the machine: it needs " +
                                        need_text(need) + " and there are " + std::to_string(client_area::bytes) +
                                        " (segments 2010h to 9FFFh); use fewer faces (a coarser mesh, fewer "
                                        "segments or rings) or fewer models: lumo3d info shows what each model takes"),
      m_need(need) {}

// The largest polygon count and not the sum, so one list has to serve the outline-mode models in
// turn.
std::uint16_t outline_list_capacity(const CompiledScene& scene) {
    std::uint16_t capacity = 0;
    for (const CompiledModel& m : scene.models) {
        if (m.outline) {
            capacity = std::max(capacity, static_cast<std::uint16_t>(m.records.polygons.size()));
        }
    }
    return capacity;
}

std::uint32_t outline_list_bytes(std::uint16_t capacity) {
    return outline_list_field::entries + std::uint32_t{OutlineEntry::size} * capacity;
}

ClientMemoryNeed measure_client_memory(const CompiledScene& scene) {
    // The layout written into a memory of its own: blocks past the machine's megabyte wrap there,
    // which only the count sees.
    const auto scratch = std::make_unique<pc98::Memory>();
    ClientMemoryLayout layout;
    build_scene_records(scene, *scratch, [&](std::uint32_t bytes) { return layout.take(bytes); });
    // Skipped at capacity 0, where the bytes ahead of the entries would still be counted.
    if (const std::uint16_t capacity = outline_list_capacity(scene); capacity > 0) {
        layout.take(outline_list_bytes(capacity));
    }
    ClientMemoryNeed need;
    need.bytes = layout.used();
    need.models = static_cast<int>(scene.models.size());
    need.polygons = scene.polygon_count();
    need.vertices = scene.vertex_count();
    need.nodes = static_cast<int>(scene.nodes.size());
    return need;
}

// Padding between the model's blocks counts, but none after the last, so the figures of several
// models can add up to less than they take together.
std::uint32_t model_record_bytes(const client::ModelDescription& model) {
    const auto scratch = std::make_unique<pc98::Memory>();
    ClientMemoryLayout layout;
    client::RecordBuilder(*scratch, [&](std::uint32_t bytes) { return layout.take(bytes); }).add_model(model);
    return layout.used();
}

}  // namespace lumo3d::tools::scene
