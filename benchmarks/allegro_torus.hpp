#pragma once
// The torus of torus_mesh.hpp drawn by Allegro 4's polygon3d into a 320 x 200 memory bitmap, as a
// painter renderer draws: clear, turn and project the points, drop the faces turned away, sort the
// rest far to near, fill them flat or affinely textured. Allegro's header stays in the .cpp: its
// macros would collide with ours.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "benchmarks/torus_mesh.hpp"

namespace lumo3d::benchmarks {

class AllegroTorus {
public:
    AllegroTorus(bool textured, int fineness);
    ~AllegroTorus();
    AllegroTorus(const AllegroTorus&) = delete;
    AllegroTorus& operator=(const AllegroTorus&) = delete;

    void draw();
    // The frame bytes a draw writes, a face at a time (its first clear aside).
    std::size_t dots_written();
    // The faces the last draw filled.
    std::size_t drawn() const;
    const std::uint8_t* pixels() const;

private:
    // The frame cleared, then each face seen, far to near; `after_face` runs after each.
    void draw_faces(const std::function<void()>& after_face);

    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace lumo3d::benchmarks
