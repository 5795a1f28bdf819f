#include "tools/scene/seal.hpp"

#include <algorithm>
#include <cmath>

#include "scene/polygon.hpp"

namespace lumo3d::tools::scene {

namespace {

// Twice the signed area of the triangle (a, b, p): which side of the line a-b the point p lies on.
double side(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// The mean colour of the texels whose centres lie inside the polygon's texture coordinates (a
// convex polygon in texel units), or of the texels at its corners when it covers no centre.
Colour covered_colour(const MeshPolygon& polygon, const PendingTexture& texture) {
    const std::vector<client::TexCoord>& uv = polygon.texcoords;
    int low_u = 255, high_u = 0, low_v = 255, high_v = 0;
    for (const client::TexCoord& t : uv) {
        low_u = std::min<int>(low_u, t.u);
        high_u = std::max<int>(high_u, t.u);
        low_v = std::min<int>(low_v, t.v);
        high_v = std::max<int>(high_v, t.v);
    }
    // The winding of the texture polygon, so that "inside" is on the same side of every edge.
    double area = 0;
    for (std::size_t k = 0; k < uv.size(); ++k) {
        const client::TexCoord& a = uv[k];
        const client::TexCoord& b = uv[(k + 1) % uv.size()];
        area += static_cast<double>(a.u) * b.v - static_cast<double>(b.u) * a.v;
    }
    const auto inside = [&](double x, double y) {
        for (std::size_t k = 0; k < uv.size(); ++k) {
            const client::TexCoord& a = uv[k];
            const client::TexCoord& b = uv[(k + 1) % uv.size()];
            if (side(a.u, a.v, b.u, b.v, x, y) * area < 0) {
                return false;
            }
        }
        return true;
    };
    double sum[3] = {0, 0, 0}, count = 0;
    const auto add = [&](int u, int v) {
        const int row = std::clamp(v, 0, texture.height - 1), column = std::clamp(u, 0, texture.width - 1);
        // Each texel is two dots of the picture.
        for (int dot = 0; dot < 2; ++dot) {
            const std::size_t at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(texture.dots.width) +
                                    static_cast<std::size_t>(2 * column + dot)) *
                                   4;
            const double alpha = texture.dots.rgba[at + 3] / 255.0;
            for (std::size_t c = 0; c < 3; ++c) {
                sum[c] += texture.dots.rgba[at + c] * alpha;
            }
            count += alpha;
        }
    };
    if (area != 0) {
        for (int v = low_v; v <= high_v; ++v) {
            for (int u = low_u; u <= high_u; ++u) {
                if (inside(u, v)) {
                    add(u, v);
                }
            }
        }
    }
    if (count == 0) {
        for (const client::TexCoord& t : uv) {
            add(t.u, t.v);
        }
    }
    if (count == 0) {
        return Colour{};
    }
    const auto part = [&](std::size_t c) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(sum[c] / count), 0L, 255L));
    };
    return Colour{part(0), part(1), part(2)};
}

}  // namespace

void seal_textured_polygons(PolygonMesh& mesh, const std::vector<PendingTexture>& textures) {
    for (MeshPolygon& p : mesh.polygons) {
        if (p.texture >= 0 && (p.flags & polygon_flag::transparent) == 0) {
            p.seal = covered_colour(p, textures[static_cast<std::size_t>(p.texture)]);
        }
    }
}

}  // namespace lumo3d::tools::scene
