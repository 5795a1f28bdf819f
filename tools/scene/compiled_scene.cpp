/*
 * Counts are summed over the model list afresh at each call, so a model that several nodes draw
 * counts once, and the models that only seal others count like the rest.
 */
#include "tools/scene/compiled_scene.hpp"

#include <algorithm>

namespace lumo3d::tools::scene {

int CompiledScene::polygon_count() const {
    int n = 0;
    for (const CompiledModel& m : models) {
        n += static_cast<int>(m.records.polygons.size());
    }
    return n;
}

int CompiledScene::outline_model_count() const {
    return static_cast<int>(
        std::count_if(models.begin(), models.end(), [](const CompiledModel& m) { return m.outline; }));
}

int CompiledScene::vertex_count() const {
    int n = 0;
    for (const CompiledModel& m : models) {
        n += static_cast<int>(m.records.vertices.size());
    }
    return n;
}

}  // namespace lumo3d::tools::scene
