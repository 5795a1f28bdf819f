#include "benchmarks/allegro_torus.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <vector>

#include <allegro.h>

namespace lumo3d::benchmarks {

namespace {

// Allegro is one per process: installed once, for every renderer.
void install_once() {
    static const bool installed = [] {
        if (install_allegro(SYSTEM_NONE, &errno, nullptr) != 0) {
            throw std::runtime_error("Allegro did not install");
        }
        set_color_depth(8);
        return true;
    }();
    (void)installed;
}

struct Face {
    float depth;
    int triangle;
};

}  // namespace

struct AllegroTorus::State {
    TorusMesh mesh;
    bool textured = false;
    BITMAP* frame = nullptr;
    BITMAP* texture = nullptr;
    std::vector<V3D_f> projected;
    std::vector<float> view_z;
    std::vector<Face> faces;
};

AllegroTorus::AllegroTorus(bool textured, int fineness) : m_state(std::make_unique<State>()) {
    install_once();
    State& s = *m_state;
    s.mesh = torus_mesh(fineness);
    s.textured = textured;
    s.frame = create_bitmap(320, 200);
    s.texture = create_bitmap(texture_side, texture_side);
    if (s.frame == nullptr || s.texture == nullptr) {
        throw std::runtime_error("Allegro could not make its bitmaps");
    }
    // The texels of the resident's texture.
    for (int i = 0; i < texture_side * texture_side; ++i) {
        putpixel(s.texture, i % texture_side, i / texture_side, 0x11 * (1 + (i / 8 + i / 512) % 14));
    }
    s.projected.resize(s.mesh.points.size());
    s.view_z.resize(s.mesh.points.size());
    s.faces.reserve(s.mesh.triangles.size());
}

AllegroTorus::~AllegroTorus() {
    destroy_bitmap(m_state->texture);
    destroy_bitmap(m_state->frame);
}

void AllegroTorus::draw_faces(const std::function<void()>& after_face) {
    State& s = *m_state;
    clear_bitmap(s.frame);
    MATRIX_f turn;
    get_x_rotate_matrix_f(&turn, -60.0f * 256 / 360);  // Allegro's circle has 256 steps
    turn.t[2] = static_cast<float>(camera_distance);
    for (std::size_t i = 0; i < s.mesh.points.size(); ++i) {
        const auto& point = s.mesh.points[i];
        float x = 0, y = 0, z = 0;
        apply_matrix_f(&turn, static_cast<float>(point[0]), static_cast<float>(point[1]), static_cast<float>(point[2]),
                       &x, &y, &z);
        const float scale = static_cast<float>(projection_scale / units_per_pixel) / z;
        s.projected[i].x = 160 + x * scale;
        s.projected[i].y = 100 - y * scale;
        s.projected[i].z = z;
        s.view_z[i] = z;
    }
    s.faces.clear();
    for (std::size_t k = 0; k < s.mesh.triangles.size(); ++k) {
        const TorusTriangle& triangle = s.mesh.triangles[k];
        // Seen when the inward normal points away from the eye.
        float nx = 0, ny = 0, nz = 0, cx = 0, cy = 0, cz = 0;
        MATRIX_f still = turn;
        still.t[0] = still.t[1] = still.t[2] = 0;
        apply_matrix_f(&still, static_cast<float>(triangle.inward[0]), static_cast<float>(triangle.inward[1]),
                       static_cast<float>(triangle.inward[2]), &nx, &ny, &nz);
        apply_matrix_f(&turn, static_cast<float>(triangle.centre[0]), static_cast<float>(triangle.centre[1]),
                       static_cast<float>(triangle.centre[2]), &cx, &cy, &cz);
        if (nx * cx + ny * cy + nz * cz <= 0) {
            continue;
        }
        s.faces.push_back({cz, static_cast<int>(k)});
    }
    std::sort(s.faces.begin(), s.faces.end(), [](const Face& a, const Face& b) { return a.depth > b.depth; });
    constexpr float far_side = texture_side - 1;
    constexpr float square_u[4] = {0, far_side, far_side, 0};
    constexpr float square_v[4] = {0, 0, far_side, far_side};
    for (const Face& face : s.faces) {
        const TorusTriangle& triangle = s.mesh.triangles[static_cast<std::size_t>(face.triangle)];
        V3D_f corners[3];
        V3D_f* pointers[3];
        for (std::size_t c = 0; c < 3; ++c) {
            corners[c] = s.projected[static_cast<std::size_t>(triangle.points[c])];
            corners[c].u = square_u[triangle.square_corners[c]];
            corners[c].v = square_v[triangle.square_corners[c]];
            corners[c].c = triangle.colour;
            pointers[c] = &corners[c];
        }
        if (s.textured) {
            polygon3d_f(s.frame, POLYTYPE_ATEX, s.texture, 3, pointers);
        } else {
            polygon3d_f(s.frame, POLYTYPE_FLAT, nullptr, 3, pointers);
        }
        if (after_face) {
            after_face();
        }
    }
}

void AllegroTorus::draw() {
    draw_faces({});
}

// Each face into a cleared frame of its own, its dots counted: a dot that two faces cover counts
// twice, as both write it.
std::size_t AllegroTorus::dots_written() {
    State& s = *m_state;
    std::size_t dots = 0;
    draw_faces([&] {
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                dots += s.frame->line[y][x] != 0 ? 1 : 0;
            }
        }
        clear_bitmap(s.frame);
    });
    return dots;
}

std::size_t AllegroTorus::drawn() const {
    return m_state->faces.size();
}

const std::uint8_t* AllegroTorus::pixels() const {
    return m_state->frame->line[0];
}

}  // namespace lumo3d::benchmarks
