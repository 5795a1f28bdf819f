// A mesh past one model's limits is still one mesh in painter's order: its parts lie apart in
// space, each in a node of its own, and the service's order of nodes draws the far ones first.
// Two spheres in one file, seen from the front and from behind; a large closed torus turned
// through a whole turn in 12 steps, held against a depth-buffered picture computed here from
// the view fields the service wrote: no dot of a far part may show where a near part lies in
// front of it. Both residents draw each picture alike.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>

#include "scene/scene_node.hpp"
#include "tests/tools/scene/scene_pictures.hpp"
#include "tests/tools/scene/test_meshes.hpp"
#include "tools/scene/scene_file.hpp"

namespace lumo3d::tools::scene {
namespace {

constexpr int frame_columns = 320, frame_rows = 200;

struct Point {
    double x = 0, y = 0, z = 0;
};

// For every frame pixel and every part: the depth of the part's nearest front face there, from
// the node placements in the machine, each polygon projected as the service projects it and
// filled at the pixel's middle in floating point.
class DepthReference {
public:
    DepthReference(SceneMachine& machine, const CompiledScene& scene, const std::map<int, int>& part_of_model,
                   int parts)
        : m_depth(static_cast<std::size_t>(parts),
                  std::vector<double>(frame_columns * frame_rows, std::numeric_limits<double>::infinity())),
          m_scale(scene.camera.projection_scale),
          m_eye(scene.camera.depth_offset) {
        const pc98::Memory& memory = machine.machine().memory();
        for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
            const pc98::FarPtr node = machine.node_record(n);
            double rotation[9], position[3];
            for (std::uint16_t i = 0; i < 9; ++i) {
                rotation[i] = static_cast<std::int16_t>(memory.read16(node + scene_node_field::view_rotation + 2u * i));
            }
            for (std::uint16_t i = 0; i < 3; ++i) {
                position[i] = static_cast<std::int32_t>(memory.read32(node + scene_node_field::view_position + 4u * i));
            }
            const auto view = [&](const Vector3& v, bool offset) {
                const double c[3] = {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
                Point p;
                double* out[3] = {&p.x, &p.y, &p.z};
                for (int k = 0; k < 3; ++k) {
                    *out[k] = (c[0] * rotation[k] + c[1] * rotation[3 + k] + c[2] * rotation[6 + k]) / 1024 +
                              (offset ? position[k] : 0);
                }
                return p;
            };
            for (const int m : scene.nodes[n].models) {
                const auto part = part_of_model.find(m);
                if (part == part_of_model.end()) {
                    continue;
                }
                const client::ModelDescription& model = scene.models[static_cast<std::size_t>(m)].records;
                for (const client::PolygonDescription& polygon : model.polygons) {
                    const Point normal = view(polygon.normal, false), at = view(polygon.reference_point, true);
                    if (normal.x * at.x + normal.y * at.y + normal.z * (at.z + m_eye) < 0) {
                        continue;  // a back face, dropped as the service drops it
                    }
                    std::vector<Point> corners;
                    for (const std::int16_t v : polygon.vertex_numbers) {
                        corners.push_back(view(model.vertices[static_cast<std::size_t>(v)], true));
                    }
                    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
                        fill(corners[0], corners[k], corners[k + 1], m_depth[static_cast<std::size_t>(part->second)]);
                    }
                }
            }
        }
    }

    double depth(int part, int column, int row) const {
        return m_depth[static_cast<std::size_t>(part)][static_cast<std::size_t>(row * frame_columns + column)];
    }
    // The part nearest at the pixel, -1 for none.
    int nearest(int column, int row) const {
        int best = -1;
        for (int p = 0; p < static_cast<int>(m_depth.size()); ++p) {
            if (depth(p, column, row) <
                (best < 0 ? std::numeric_limits<double>::infinity() : depth(best, column, row))) {
                best = p;
            }
        }
        return best;
    }

private:
    // The point in frame coordinates (columns and rows, continuous) and its 1 / z.
    std::array<double, 3> project(const Point& p) const {
        const double w = p.z + m_eye;
        return {(p.x * m_scale / w + 320) / 2, (200 - p.y * m_scale / w) / 2, 1 / w};
    }

    void fill(const Point& a, const Point& b, const Point& c, std::vector<double>& depth) const {
        const std::array<double, 3> p[3] = {project(a), project(b), project(c)};
        const double area = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]);
        if (std::fabs(area) < 1e-9) {
            return;
        }
        const double left = std::min({p[0][0], p[1][0], p[2][0]}), right = std::max({p[0][0], p[1][0], p[2][0]});
        const double top = std::min({p[0][1], p[1][1], p[2][1]}), bottom = std::max({p[0][1], p[1][1], p[2][1]});
        for (int row = std::max(0, static_cast<int>(top)); row <= std::min(frame_rows - 1, static_cast<int>(bottom));
             ++row) {
            for (int column = std::max(0, static_cast<int>(left));
                 column <= std::min(frame_columns - 1, static_cast<int>(right)); ++column) {
                const double x = column + 0.5, y = row + 0.5;
                double weight[3];
                for (int k = 0; k < 3; ++k) {
                    const auto& q = p[(k + 1) % 3];
                    const auto& r = p[(k + 2) % 3];
                    weight[k] = ((q[0] - x) * (r[1] - y) - (r[0] - x) * (q[1] - y)) / area;
                }
                if (weight[0] < 0 || weight[1] < 0 || weight[2] < 0) {
                    continue;
                }
                const double z = 1 / (weight[0] * p[0][2] + weight[1] * p[1][2] + weight[2] * p[2][2]) - m_eye;
                double& d = depth[static_cast<std::size_t>(row * frame_columns + column)];
                d = std::min(d, z);
            }
        }
    }

    std::vector<std::vector<double>> m_depth;
    double m_scale;
    double m_eye;
};

class SplitOrder : public ::testing::Test {
protected:
    std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("lumo3d_split_order_" + std::to_string(getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    CompiledScene compile(const std::string& toml) const {
        return compile_scene(parse_scene_text(toml, folder / "scene.toml"));
    }
    // The frame buffer as palette entries, one a frame pixel (both dots are one entry here),
    // drawn alike by both residents.
    static std::vector<int> entries_drawn(const CompiledScene& scene, SceneMachine& native, std::int32_t frame) {
        native.render_frame(frame);
        SceneMachine program(scene, program_resident());
        program.render_frame(frame);
        const pc98::RgbImage picture = native.frame_buffer_picture();
        EXPECT_EQ(picture_difference(picture, program.frame_buffer_picture()), "") << "frame " << frame;
        std::vector<int> entries(frame_columns * frame_rows, -1);
        for (int row = 0; row < frame_rows; ++row) {
            for (int column = 0; column < frame_columns; ++column) {
                const pc98::Rgb dot =
                    picture.at(static_cast<std::uint32_t>(2 * column), static_cast<std::uint32_t>(row));
                for (int e = 0; e < scene.palette_used; ++e) {
                    const Colour c = shown_colour(scene.palette[static_cast<std::size_t>(e)]);
                    if (dot == pc98::Rgb{c.red, c.green, c.blue}) {
                        entries[static_cast<std::size_t>(row * frame_columns + column)] = e;
                    }
                }
            }
        }
        return entries;
    }
};

TEST_F(SplitOrder, TwoSpheresInOneFileTheNearOneOverTheFarFromEitherSide) {
    // 1920 triangles each, the red one in front of the blue one as the camera first sees them
    // (the OBJ's z comes toward the viewer).
    const int segments = 40, rings = 24;
    std::ofstream(folder / "two.obj") << "mtllib two.mtl\nusemtl red\n"
                                      << sphere_obj(segments, rings, 80, 0, 0, 150) << "usemtl blue\n"
                                      << sphere_obj(segments, rings, 80, 0, 0, -150,
                                                    1 + sphere_obj_vertices(segments, rings));
    std::ofstream(folder / "two.mtl") << "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";
    const std::string models =
        "[palette]\ncolours = [\"#000000\", \"#ff0000\", \"#0000ff\"]\n"
        "[models.m]\nobj = \"two.obj\"\nscale = 1\n[[node]]\nname = \"n\"\nmodels = [\"m\"]\n";
    struct View {
        const char* camera;
        int near_entry;
    };
    const View views[] = {{"[camera]\nposition = [0, 0, -600]\n", 1},
                          {"[camera]\nposition = [0, 0, 600]\nangles = [0, 180, 0]\n", 2}};
    for (const View& view : views) {
        const CompiledScene scene = compile(view.camera + models);
        ASSERT_GE(scene.models.size(), 2u) << "split";
        SceneMachine machine(scene, native_resident());
        const std::vector<int> drawn = entries_drawn(scene, machine, 0);
        // The middle of the picture, where the near sphere covers the far one.
        int near = 0, far = 0;
        for (int row = 80; row < 120; ++row) {
            for (int column = 140; column < 180; ++column) {
                const int e = drawn[static_cast<std::size_t>(row * frame_columns + column)];
                near += e == view.near_entry ? 1 : 0;
                far += e == 3 - view.near_entry ? 1 : 0;
            }
        }
        EXPECT_EQ(far, 0) << view.camera;
        EXPECT_GT(near, 1590) << view.camera;
    }
}

TEST_F(SplitOrder, ALargeClosedMeshTurnedAWholeTurnShowsNoFarPartThroughANearOne) {
    // A torus of 4096 faces, its parts each given a colour of its own.
    const CompiledScene compiled = compile(
        "[camera]\nposition = [0, 0, -330]\n[palette]\ncolours = [\"#000000\", \"#ff0000\", \"#00ff00\", "
        "\"#0000ff\", \"#ffff00\", \"#ff00ff\", \"#00ffff\", \"#ffffff\", \"#808080\", \"#800000\", \"#008000\"]\n"
        "[models.ring]\nshape = \"torus\"\nradius = 100\ntube = 40\nsegments = 64\nrings = 64\n"
        "[[node]]\nname = \"n\"\nmodels = [\"ring\"]\n[scene]\nframes = 12\n[[node.key]]\nframe = 0\n"
        "angles = [25, 0, 0]\n[[node.key]]\nframe = 11\nangles = [25, 330, 0]\n");
    CompiledScene scene = compiled;
    std::map<int, int> part_of_model;
    for (std::size_t m = 0; m < scene.models.size(); ++m) {
        const int part = static_cast<int>(part_of_model.size());
        part_of_model[static_cast<int>(m)] = part;
        for (client::PolygonDescription& p : scene.models[m].records.polygons) {
            p.colour = static_cast<std::int8_t>((part + 1) * 0x11);
        }
    }
    const int parts = static_cast<int>(part_of_model.size());
    ASSERT_GE(parts, 3);
    ASSERT_LE(parts, 10);
    SceneMachine machine(scene, native_resident());
    for (std::int32_t frame = 0; frame < 12; ++frame) {
        const std::vector<int> drawn = entries_drawn(scene, machine, frame);
        const DepthReference reference(machine, scene, part_of_model, parts);
        int through = 0, covered = 0;
        for (int row = 1; row + 1 < frame_rows; ++row) {
            for (int column = 1; column + 1 < frame_columns; ++column) {
                const int near = reference.nearest(column, row);
                if (near < 0) {
                    continue;
                }
                ++covered;
                // Away from the near part's own edges, where the fillers and this reference
                // may round a dot apart.
                bool inside = true;
                for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                    inside = inside && reference.nearest(column + dx, row + dy) == near;
                }
                const int shown = drawn[static_cast<std::size_t>(row * frame_columns + column)] - 1;
                if (!inside || shown < 0 || shown >= parts || shown == near) {
                    continue;
                }
                // A far part's face there, drawn over the near one (not a dot its filler spills).
                const double d = reference.depth(near, column, row), behind = reference.depth(shown, column, row);
                if (std::isfinite(behind) && behind > d + 0.02 * d) {
                    ++through;
                }
            }
        }
        EXPECT_GT(covered, 5000) << "frame " << frame;
        EXPECT_EQ(through, 0) << "frame " << frame << ": dots of a far part over a near one";
    }
}

}  // namespace
}  // namespace lumo3d::tools::scene
