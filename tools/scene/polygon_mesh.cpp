#include "tools/scene/polygon_mesh.hpp"

#include <algorithm>
#include <cmath>

#include "scene/polygon.hpp"
#include "tools/scene/flat_light.hpp"
#include "tools/scene/vec3.hpp"

namespace lumo3d::tools::scene {

namespace {

constexpr std::int32_t coordinate_limit = 32767;

// A flat colour lit in the model's own axes (flat_light.hpp).
Colour shaded(Colour c, const Vector3& inward, double strength) {
    return lit_colour(c, strength, facing_light(inward.x, inward.y, inward.z));
}

// The middle of the box around the positions the faces use.
Point3 box_middle(const Mesh& mesh) {
    Point3 low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    bool any = false;
    for (const MeshFace& f : mesh.faces) {
        for (const int v : f.vertices) {
            const Point3& p = mesh.positions[static_cast<std::size_t>(v)];
            low = Point3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = Point3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            any = true;
        }
    }
    return any ? Point3{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2} : Point3{};
}

// The mesh's positions in model units and the service's axes: x right, y up, z away from the
// viewer (an OBJ's z comes toward him). With `scale = "fit"` the largest coordinate becomes
// `fit_size`, measured from the origin the model keeps (the middle of its box unless the scene
// keeps the file's), over the vertices its faces use.
std::vector<Vector3> model_points(const Mesh& mesh, const ModelDescription& d) {
    const ModelOrigin origin = d.origin.value_or(d.scale ? ModelOrigin::file : ModelOrigin::centre);
    const Point3 middle = origin == ModelOrigin::centre ? box_middle(mesh) : Point3{};
    double scale = d.scale.value_or(1.0);
    if (!d.scale) {
        double largest = 0;
        for (const MeshFace& f : mesh.faces) {
            for (const int v : f.vertices) {
                const Point3& p = mesh.positions[static_cast<std::size_t>(v)];
                largest = std::max(
                    {largest, std::fabs(p.x - middle.x), std::fabs(p.y - middle.y), std::fabs(p.z - middle.z)});
            }
        }
        scale = largest > 0 ? d.fit_size / largest : 1.0;
    }
    // Positions no face uses are left at 0: they are never drawn, nor checked.
    std::vector<bool> used(mesh.positions.size(), false);
    for (const MeshFace& f : mesh.faces) {
        for (const int v : f.vertices) {
            used[static_cast<std::size_t>(v)] = true;
        }
    }
    std::vector<Vector3> points(mesh.positions.size());
    for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
        if (!used[i]) {
            continue;
        }
        const Point3& p = mesh.positions[i];
        const double c[3] = {(p.x - middle.x) * scale, (p.y - middle.y) * scale, -(p.z - middle.z) * scale};
        Vector3 v;
        std::int16_t* out[3] = {&v.x, &v.y, &v.z};
        for (std::size_t k = 0; k < 3; ++k) {
            const long r = std::lround(c[k]);
            if (r > coordinate_limit || r < -coordinate_limit) {
                throw SceneError(d.place, "model '" + d.name + "': a vertex coordinate becomes " + std::to_string(r) +
                                              " after scaling, beyond the service's 16-bit vertices (-32767 to "
                                              "32767): lower 'scale' or use scale = \"fit\"");
            }
            *out[k] = static_cast<std::int16_t>(r);
        }
        points[i] = v;
    }
    return points;
}

class FaceBuilder {
public:
    FaceBuilder(const ImportedModel& model, const std::vector<PendingTexture>& textures, PolygonMesh& mesh,
                SceneStatistics& statistics)
        : m_model(model), m_textures(textures), m_mesh(mesh), m_statistics(statistics) {}

    void add(const MeshFace& face);

private:
    const ImportedModel& m_model;
    const std::vector<PendingTexture>& m_textures;
    PolygonMesh& m_mesh;
    SceneStatistics& m_statistics;
};

void FaceBuilder::add(const MeshFace& face) {
    const ModelDescription& d = *m_model.description;
    const std::vector<Vector3>& points = m_mesh.points;
    const MaterialUse& use = m_model.materials[static_cast<std::size_t>(face.material)];
    const bool textured = use.texture >= 0 && !face.texcoords.empty();
    // Corners, without repeats of the same point one after another.
    std::vector<int> corners;
    std::vector<std::array<double, 2>> uv;
    for (std::size_t k = 0; k < face.vertices.size(); ++k) {
        const int v = face.vertices[k];
        if (!corners.empty() &&
            points[static_cast<std::size_t>(corners.back())] == points[static_cast<std::size_t>(v)]) {
            continue;
        }
        corners.push_back(v);
        if (textured) {
            uv.push_back(face.texcoords[k]);
        }
    }
    while (corners.size() > 1 &&
           points[static_cast<std::size_t>(corners.front())] == points[static_cast<std::size_t>(corners.back())]) {
        corners.pop_back();
        if (textured) {
            uv.pop_back();
        }
    }
    std::vector<Vec3> where;
    for (const int v : corners) {
        const Vector3& p = points[static_cast<std::size_t>(v)];
        where.push_back(Vec3{static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)});
    }
    const Vec3 n = newell(where);
    const double length = std::sqrt(dot(n, n));
    if (corners.size() < 3 || length < 1e-9) {
        ++m_statistics.dropped_polygons;
        return;
    }
    // A face that is not flat is drawn as a fan of triangles; a flat one keeps its corners
    // up to the polygon's room, and the rest go to further polygons of the same fan.
    bool planar = true;
    if (corners.size() > 3) {
        const Vec3 unit{n.x / length, n.y / length, n.z / length};
        double extent = 0;
        for (const Vec3& p : where) {
            extent = std::max(extent, std::sqrt(dot(p - where[0], p - where[0])));
        }
        for (const Vec3& p : where) {
            if (std::fabs(dot(p - where[0], unit)) > std::max(0.75, extent * 0.01)) {
                planar = false;
            }
        }
    }
    const std::size_t room = !planar     ? 3
                             : d.outline ? limit::outline_vertices
                             : textured  ? limit::textured_vertices
                                         : limit::flat_vertices;
    // Texture coordinates: a face's whole tiles are moved back into 0..1, the rest clamped.
    std::vector<std::array<std::uint8_t, 2>> bytes;
    const PendingTexture* texture = textured ? &m_textures[static_cast<std::size_t>(use.texture)] : nullptr;
    if (textured) {
        double low_u = uv[0][0], low_v = uv[0][1];
        for (const auto& t : uv) {
            low_u = std::min(low_u, t[0]);
            low_v = std::min(low_v, t[1]);
        }
        const double shift_u = std::floor(low_u + 1e-9), shift_v = std::floor(low_v + 1e-9);
        bool clamped = false;
        for (const auto& t : uv) {
            const double u = t[0] - shift_u, v = t[1] - shift_v;
            if (u > 1 + 1e-9 || v > 1 + 1e-9) {
                clamped = true;
            }
            const double cu = std::clamp(u, 0.0, 1.0), cv = std::clamp(v, 0.0, 1.0);
            bytes.push_back({static_cast<std::uint8_t>(std::lround(cu * (texture->width - 1))),
                             static_cast<std::uint8_t>(std::lround((1 - cv) * (texture->height - 1)))});
        }
        if (clamped) {
            ++m_statistics.clamped_texcoords;
        }
    }
    std::size_t pieces = 0;
    for (std::size_t start = 1; start + 1 < corners.size(); start += room - 2) {
        const std::size_t end = std::min(corners.size(), start + room - 1);
        std::vector<std::size_t> picked{0};
        for (std::size_t k = start; k < end; ++k) {
            picked.push_back(k);
        }
        MeshPolygon polygon;
        std::vector<Vec3> piece;
        Vec3 centre;
        for (const std::size_t k : picked) {
            polygon.corners.push_back(corners[k]);
            piece.push_back(where[k]);
            centre = Vec3{centre.x + where[k].x, centre.y + where[k].y, centre.z + where[k].z};
            if (textured) {
                polygon.texcoords.push_back(client::TexCoord{bytes[k][0], bytes[k][1]});
            }
        }
        const Vec3 pn = newell(piece);
        const double pl = std::sqrt(dot(pn, pn));
        if (pl < 1e-9) {
            ++m_statistics.dropped_polygons;
            continue;
        }
        // The normal as the service wants it: in these axes the corners of a face seen from
        // outside turn so that Newell's normal points into the solid, away from the viewer.
        // Truncated toward zero, so its length stays within 1024.
        polygon.normal = Vector3{static_cast<std::int16_t>(std::trunc(pn.x / pl * 1024)),
                                 static_cast<std::int16_t>(std::trunc(pn.y / pl * 1024)),
                                 static_cast<std::int16_t>(std::trunc(pn.z / pl * 1024))};
        const double count = static_cast<double>(picked.size());
        polygon.reference_point = Vector3{static_cast<std::int16_t>(std::lround(centre.x / count)),
                                          static_cast<std::int16_t>(std::lround(centre.y / count)),
                                          static_cast<std::int16_t>(std::lround(centre.z / count))};
        const Colour flat = use.colour.value_or(Colour{200, 200, 200});
        if (textured) {
            polygon.flags = polygon_flag::textured;
            if (texture->transparent) {
                polygon.flags |= polygon_flag::transparent;
            }
            polygon.texture = use.texture;
            // An outline has no texels to show: its edges take the texture's mean colour.
            if (d.outline) {
                polygon.wanted = mean_colour(*texture, flat);
            }
        } else {
            // Edges are not lit: an outline keeps the colour unshaded, so that no edge turns black.
            polygon.wanted = d.outline ? flat : shaded(flat, polygon.normal, d.shade);
            if (!d.outline && d.shade > 0 && d.light != LightKind::model) {
                polygon.lit = flat;
            }
        }
        polygon.area = pl / 2;
        m_mesh.polygons.push_back(std::move(polygon));
        ++pieces;
    }
    if (pieces > 1) {
        ++m_statistics.split_faces;
    }
}

}  // namespace

PolygonMesh build_polygon_mesh(const ImportedModel& model, const std::vector<PendingTexture>& textures,
                               SceneStatistics& statistics) {
    const ModelDescription& d = *model.description;
    PolygonMesh mesh;
    mesh.points = model_points(model.mesh, d);
    FaceBuilder faces(model, textures, mesh, statistics);
    for (const MeshFace& face : model.mesh.faces) {
        faces.add(face);
    }
    if (mesh.polygons.empty()) {
        throw SceneError(d.place, "model '" + d.name + "' has no face with an area left to draw");
    }
    return mesh;
}

}  // namespace lumo3d::tools::scene
