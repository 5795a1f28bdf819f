#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "scene/polygon.hpp"
#include "tools/scene/obj_import.hpp"
#include "tools/scene/scene_file.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/shapes.hpp"
#include "tools/scene/texture_image.hpp"

namespace lumo3d::tools::scene {

namespace {

constexpr std::int32_t coordinate_limit = 32767;

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Newell's normal of a polygon: exact for planar ones, a fair average for others.
Vec3 newell(const std::vector<Vec3>& v) {
    Vec3 n;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Vec3& a = v[i];
        const Vec3& b = v[(i + 1) % v.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// A flat colour lit from above, left and in front (in the model's own axes: the light turns
// with the model). `inward` is the service's normal, pointing into the solid; `strength` 0
// keeps the colour, 1 leaves faces turned from the light black.
Colour shaded(Colour c, const Vector3& inward, double strength) {
    if (strength <= 0) {
        return c;
    }
    const Vec3 light{-0.40, 0.80, -0.45};
    const double length = std::sqrt(dot(light, light)) * 1024;
    const double facing = std::max(0.0, -(inward.x * light.x + inward.y * light.y + inward.z * light.z) / length);
    const double f = 1 - strength + strength * facing;
    const auto part = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(v * f), 0L, 255L));
    };
    return Colour{part(c.red), part(c.green), part(c.blue)};
}

// What a model's materials become: a flat colour byte or a texture.
struct MaterialUse {
    std::optional<Colour> colour;
    int texture = -1;  // into the texture list
};

// A texture before the palette is known: its dots, two per texel.
struct PendingTexture {
    std::filesystem::path file;
    int width = 0, height = 0;
    bool transparent = false;
    DotPicture dots;
};

// The mean of a texture's opaque dots; `otherwise` when it has none.
Colour mean_colour(const PendingTexture& t, Colour otherwise) {
    double sum[3] = {0, 0, 0};
    double count = 0;
    for (std::size_t i = 0; i + 3 < t.dots.rgba.size(); i += 4) {
        if (t.dots.rgba[i + 3] >= 128) {
            for (std::size_t c = 0; c < 3; ++c) {
                sum[c] += t.dots.rgba[i + c];
            }
            count += 1;
        }
    }
    if (count == 0) {
        return otherwise;
    }
    const auto part = [&](std::size_t c) { return static_cast<std::uint8_t>(std::lround(sum[c] / count)); };
    return Colour{part(0), part(1), part(2)};
}

struct LoadedModel {
    const ModelDescription* description = nullptr;
    Mesh mesh;
    std::vector<MaterialUse> materials;
};

// The keys of a node or of the camera, the first at frame 0: `first` (its own placement) unless
// a key gives frame 0.
std::vector<KeyFrame> with_first_key(const KeyFrame& first, const std::vector<KeyFrame>& keys) {
    std::vector<KeyFrame> all{first};
    for (const KeyFrame& k : keys) {
        if (k.frame == 0) {
            all[0] = k;
        } else {
            all.push_back(k);
        }
    }
    return all;
}

class Compiler {
public:
    explicit Compiler(const SceneDescription& d) : m_description(d) {}

    CompiledScene run() {
        CompiledScene& s = m_scene;
        s.file = m_description.file.string();
        s.frames = m_description.frames;
        s.transform = m_description.transform;
        s.world_angles = m_description.world_angles;
        s.painter = m_description.painter;
        s.camera = m_description.camera;
        s.camera_keys = with_first_key(KeyFrame{0, s.camera.position, s.camera.angles}, s.camera.keys);
        for (const ModelDescription& m : m_description.models) {
            load_model(m);
        }
        for (LoadedModel& m : m_loaded) {
            m_chunks[m.description->name] = build_model(m);
        }
        choose_palette();
        map_textures();
        colour_polygons();
        build_nodes();
        summarise();
        return std::move(m_scene);
    }

private:
    int texture_for(const std::filesystem::path& file, std::optional<std::array<int, 2>> size, bool transparent,
                    const SourcePlace& place) {
        for (std::size_t i = 0; i < m_pending.size(); ++i) {
            const PendingTexture& t = m_pending[i];
            if (t.file == file && t.transparent == transparent &&
                (!size || ((*size)[0] == t.width && (*size)[1] == t.height))) {
                return static_cast<int>(i);
            }
        }
        DotPicture picture = [&] {
            try {
                return read_png_rgba(file);
            } catch (const SceneError& error) {
                throw SceneError(place, error.what());
            }
        }();
        PendingTexture t;
        t.file = file;
        t.transparent = transparent;
        if (size) {
            t.width = (*size)[0];
            t.height = (*size)[1];
        } else {
            t.width = picture.width;
            t.height = picture.height;
            if (t.width > limit::texture_side || t.height > limit::texture_side) {
                const double f = static_cast<double>(limit::texture_side) / std::max(t.width, t.height);
                t.width = std::max(1, static_cast<int>(std::lround(t.width * f)));
                t.height = std::max(1, static_cast<int>(std::lround(t.height * f)));
                m_scene.warnings.push_back(file.string() + ": " + std::to_string(picture.width) + " x " +
                                           std::to_string(picture.height) + " pixels scaled to " +
                                           std::to_string(t.width) + " x " + std::to_string(t.height) +
                                           " texels (a texture has at most 256 x 256; set texture_size to choose)");
            }
        }
        // Its pages follow from its size alone, so a scene past expanded memory is refused here,
        // before this texture or any other is resampled or quantised.
        const std::uint16_t first_page = m_next_page;
        if (first_page + limit::texture_pages > limit::ems_pages) {
            throw SceneError(place, "the textures need " + std::to_string(first_page + limit::texture_pages) +
                                        " pages of expanded memory and the machine has 256 (4 MB): use fewer "
                                        "textures or a smaller texture_size");
        }
        m_next_page = static_cast<std::uint16_t>(first_page + limit::pages_of_texture(t.width, t.height));
        t.dots = resample(picture, 2 * t.width, t.height);
        m_pending.push_back(std::move(t));
        return static_cast<int>(m_pending.size()) - 1;
    }

    void load_model(const ModelDescription& d) {
        LoadedModel m;
        m.description = &d;
        if (d.obj) {
            try {
                // Without the file's materials the scene's colour or texture still gives the faces theirs.
                const bool stands_in = d.material.colour.has_value() || d.material.texture.has_value();
                m.mesh =
                    read_obj_file(*d.obj, stands_in ? MissingMaterials::are_warnings : MissingMaterials::are_errors);
            } catch (const SceneError& error) {
                // The OBJ's own place when it has a line; else the model's table in the scene.
                if (error.place().line > 0) {
                    throw;
                }
                throw SceneError(d.place, "model '" + d.name + "': " + error.what());
            }
        } else {
            m.mesh = make_shape(d.shape);
        }
        m_scene.warnings.insert(m_scene.warnings.end(), m.mesh.warnings.begin(), m.mesh.warnings.end());
        const MaterialOverride& o = d.material;
        for (MeshMaterial& material : m.mesh.materials) {
            if (o.colour) {
                material.colour = *o.colour;
                material.texture.reset();
            }
            if (o.texture) {
                material.texture = *o.texture;
            }
            // A textured material keeps its colour for faces that have no texture coordinates.
            MaterialUse use;
            use.colour = material.colour;
            if (material.texture) {
                use.texture = texture_for(*material.texture, o.texture_size, o.transparent, d.place);
            }
            m.materials.push_back(use);
        }
        m_loaded.push_back(std::move(m));
    }

    void choose_palette() {
        const PaletteDescription& p = m_description.palette;
        if (!p.automatic) {
            for (std::size_t i = 0; i < p.colours.size(); ++i) {
                m_scene.palette[i] = to_levels(p.colours[i]);
            }
            m_scene.palette_used = static_cast<int>(p.colours.size());
            return;
        }
        std::vector<WeightedColour> samples;
        double texture_dots = 0;
        for (const PendingTexture& t : m_pending) {
            for (std::size_t i = 0; i + 3 < t.dots.rgba.size(); i += 4) {
                if (t.dots.rgba[i + 3] >= 128) {
                    samples.push_back(
                        WeightedColour{Colour{t.dots.rgba[i], t.dots.rgba[i + 1], t.dots.rgba[i + 2]}, 1});
                    texture_dots += 1;
                }
            }
        }
        // A flat polygon covers many dots: each weighs as much as a good part of a texture.
        const double flat_weight = std::max(32.0, texture_dots / 256);
        for (const auto& [model, colours] : m_wanted) {
            for (const std::optional<Colour>& c : colours) {
                if (c) {
                    samples.push_back(WeightedColour{*c, flat_weight});
                }
            }
        }
        const Colour background = p.colours.empty() ? Colour{0, 0, 0} : p.colours.front();
        const PaletteChoice choice = scene::choose_palette(background, samples);
        m_scene.palette = choice.palette;
        m_scene.palette_used = choice.used;
        m_scene.statistics.merged_colours = choice.merged_colours;
    }

    void map_textures() {
        std::uint16_t page = 0;
        for (const PendingTexture& t : m_pending) {
            CompiledTexture c;
            c.source = t.file.string();
            c.width = t.width;
            c.height = t.height;
            c.transparent = t.transparent;
            c.first_page = page;
            const std::vector<std::uint8_t> dots = map_to_palette(t.dots, m_scene.palette, m_scene.palette_used,
                                                                  m_description.palette.dither, t.transparent);
            c.texels.resize(static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height));
            for (std::size_t i = 0; i < c.texels.size(); ++i) {
                const std::uint8_t left = dots[2 * i], right = dots[2 * i + 1];
                // A see-through texel must be 0 as a whole: one dot of 0 beside a colour is drawn.
                c.texels[i] =
                    t.transparent && (left == 0 || right == 0) ? 0 : static_cast<std::uint8_t>(left | (right << 4));
            }
            m_scene.ems_pages =
                static_cast<std::uint16_t>(std::max<int>(m_scene.ems_pages, page + limit::texture_pages));
            page = static_cast<std::uint16_t>(page + limit::pages_of_texture(t.width, t.height));
            m_scene.textures.push_back(std::move(c));
        }
    }

    // The mesh as service polygons, split into models within the service's limits.
    std::vector<int> build_model(const LoadedModel& m) {
        const ModelDescription& d = *m.description;
        const Mesh& mesh = m.mesh;
        double scale = d.scale.value_or(1.0);
        if (!d.scale) {
            double largest = 0;
            for (const Point3& p : mesh.positions) {
                largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            }
            scale = largest > 0 ? d.fit_size / largest : 1.0;
        }
        // Into the service's axes: x right, y up, z away from the viewer.
        std::vector<Vector3> points;
        for (const Point3& p : mesh.positions) {
            const double c[3] = {p.x * scale, p.y * scale, -p.z * scale};
            Vector3 v;
            std::int16_t* out[3] = {&v.x, &v.y, &v.z};
            for (int i = 0; i < 3; ++i) {
                const long r = std::lround(c[i]);
                if (r > coordinate_limit || r < -coordinate_limit) {
                    throw SceneError(d.place, "model '" + d.name + "': a vertex coordinate becomes " +
                                                  std::to_string(r) + " after scaling, beyond the service's " +
                                                  "16-bit vertices (-32767 to 32767): lower 'scale' or use "
                                                  "scale = \"fit\"");
                }
                *out[i] = static_cast<std::int16_t>(r);
            }
            points.push_back(v);
        }
        std::vector<client::PolygonDescription> polygons;
        std::vector<int> polygon_textures;
        std::vector<std::optional<Colour>> wanted;
        for (const MeshFace& face : mesh.faces) {
            add_face(d, m, face, points, polygons, polygon_textures, wanted);
        }
        if (polygons.empty()) {
            throw SceneError(d.place, "model '" + d.name + "' has no face with an area left to draw");
        }
        return split(d, points, polygons, polygon_textures, wanted);
    }

    void add_face(const ModelDescription& d, const LoadedModel& m, const MeshFace& face,
                  const std::vector<Vector3>& points, std::vector<client::PolygonDescription>& polygons,
                  std::vector<int>& polygon_textures, std::vector<std::optional<Colour>>& wanted) {
        const MaterialUse& use = m.materials[static_cast<std::size_t>(face.material)];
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
        const auto at = [&](int v) {
            const Vector3& p = points[static_cast<std::size_t>(v)];
            return Vec3{static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
        };
        std::vector<Vec3> where;
        for (const int v : corners) {
            where.push_back(at(v));
        }
        const Vec3 n = newell(where);
        const double length = std::sqrt(dot(n, n));
        if (corners.size() < 3 || length < 1e-9) {
            ++m_scene.statistics.dropped_polygons;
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
        std::array<std::uint8_t, 2> dummy{};
        std::vector<std::array<std::uint8_t, 2>> bytes;
        const PendingTexture* texture = textured ? &m_pending[static_cast<std::size_t>(use.texture)] : nullptr;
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
                ++m_scene.statistics.clamped_texcoords;
            }
        }
        (void)dummy;
        std::size_t pieces = 0;
        for (std::size_t start = 1; start + 1 < corners.size(); start += room - 2) {
            const std::size_t end = std::min(corners.size(), start + room - 1);
            std::vector<std::size_t> picked{0};
            for (std::size_t k = start; k < end; ++k) {
                picked.push_back(k);
            }
            client::PolygonDescription polygon;
            std::vector<Vec3> piece;
            Vec3 centre;
            for (const std::size_t k : picked) {
                polygon.vertex_numbers.push_back(static_cast<std::int16_t>(corners[k]));
                piece.push_back(where[k]);
                centre = Vec3{centre.x + where[k].x, centre.y + where[k].y, centre.z + where[k].z};
                if (textured) {
                    polygon.texcoords.push_back(client::TexCoord{bytes[k][0], bytes[k][1]});
                }
            }
            const Vec3 pn = newell(piece);
            const double pl = std::sqrt(dot(pn, pn));
            if (pl < 1e-9) {
                ++m_scene.statistics.dropped_polygons;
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
                // An outline has no texels to show: its edges take the texture's mean colour.
                wanted.push_back(d.outline ? std::optional<Colour>(mean_colour(*texture, flat)) : std::nullopt);
            } else {
                // Edges are not lit: an outline keeps the colour unshaded, so that no edge turns black.
                wanted.push_back(d.outline ? flat : shaded(flat, polygon.normal, d.shade));
            }
            polygons.push_back(std::move(polygon));
            polygon_textures.push_back(textured ? use.texture : -1);
            ++pieces;
        }
        if (pieces > 1) {
            ++m_scene.statistics.split_faces;
        }
        (void)d;
    }

    std::vector<int> split(const ModelDescription& d, const std::vector<Vector3>& points,
                           const std::vector<client::PolygonDescription>& polygons,
                           const std::vector<int>& polygon_textures, const std::vector<std::optional<Colour>>& wanted) {
        std::vector<int> chunks;
        std::size_t next = 0;
        while (next < polygons.size()) {
            CompiledModel model;
            model.records.depth_sort = d.depth_sort ? 1 : 0;
            std::map<int, std::int16_t> local;
            while (next < polygons.size() &&
                   static_cast<int>(model.records.polygons.size()) < limit::polygons_per_model) {
                const client::PolygonDescription& p = polygons[next];
                std::size_t fresh = 0;
                for (const std::int16_t v : p.vertex_numbers) {
                    fresh += local.contains(v) ? 0 : 1;
                }
                if (static_cast<int>(local.size() + fresh) > limit::vertices_per_model) {
                    break;
                }
                client::PolygonDescription q = p;
                for (std::int16_t& v : q.vertex_numbers) {
                    const auto [it, added] = local.emplace(v, static_cast<std::int16_t>(local.size()));
                    if (added) {
                        model.records.vertices.push_back(points[static_cast<std::size_t>(v)]);
                    }
                    v = it->second;
                }
                model.records.polygons.push_back(std::move(q));
                model.polygon_textures.push_back(polygon_textures[next]);
                m_wanted[static_cast<int>(m_scene.models.size())].push_back(wanted[next]);
                ++next;
            }
            double radius = 0;
            for (const Vector3& v : model.records.vertices) {
                radius = std::max(radius, std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                                    static_cast<double>(v.z) * v.z));
            }
            model.records.radius = static_cast<std::int32_t>(std::ceil(radius)) + 1;
            model.name = d.name;
            model.outline = d.outline;
            chunks.push_back(static_cast<int>(m_scene.models.size()));
            m_scene.models.push_back(std::move(model));
        }
        if (chunks.size() > 1) {
            for (std::size_t i = 0; i < chunks.size(); ++i) {
                m_scene.models[static_cast<std::size_t>(chunks[i])].name += " part " + std::to_string(i + 1);
            }
        }
        return chunks;
    }

    void colour_polygons() {
        for (const auto& [model, colours] : m_wanted) {
            std::vector<client::PolygonDescription>& polygons =
                m_scene.models[static_cast<std::size_t>(model)].records.polygons;
            for (std::size_t k = 0; k < colours.size(); ++k) {
                if (colours[k]) {
                    polygons[k].colour =
                        static_cast<std::int8_t>(flat_colour_byte(*colours[k], m_scene.palette, m_scene.palette_used));
                }
            }
        }
    }

    void build_nodes() {
        std::map<std::string, int> index;
        for (const NodeDescription& n : m_description.nodes) {
            std::vector<int> models, outlines;
            for (const std::string& name : n.models) {
                for (const int chunk : m_chunks.at(name)) {
                    (m_scene.models[static_cast<std::size_t>(chunk)].outline ? outlines : models).push_back(chunk);
                }
            }
            CompiledNode node;
            node.name = n.name;
            node.parent = n.parent ? index.at(*n.parent) : -1;
            node.depth_sort = n.depth_sort;
            node.spin = n.spin;
            node.keys = with_first_key(KeyFrame{0, n.position, n.angles}, n.keys);
            // The outline pass draws one model a node (the outline list holds the last model a
            // node draws): a node of one outline model is an outline node itself; other outline
            // models go to child nodes of their own, at the node's origin.
            if (models.empty() && outlines.size() == 1) {
                node.outline = true;
                models = outlines;
                outlines.clear();
            }
            const std::size_t own = std::min<std::size_t>(models.size(), limit::models_per_node);
            node.models.assign(models.begin(), models.begin() + static_cast<std::ptrdiff_t>(own));
            node.centre_offset = n.centre_offset == Triple{} ? bounding_centre(models) : n.centre_offset;
            const int at = add_node(std::move(node));
            index[n.name] = at;
            // A mesh too big for one node: its further parts hang below it, three a node.
            for (std::size_t first = own; first < models.size(); first += limit::models_per_node) {
                CompiledNode part;
                part.name = n.name + " part " + std::to_string(first / limit::models_per_node + 1);
                part.parent = at;
                part.depth_sort = n.depth_sort;
                part.keys.push_back(KeyFrame{});
                part.split_part = true;
                const std::size_t last = std::min(models.size(), first + limit::models_per_node);
                part.models.assign(models.begin() + static_cast<std::ptrdiff_t>(first),
                                   models.begin() + static_cast<std::ptrdiff_t>(last));
                part.centre_offset = bounding_centre(part.models);
                add_node(std::move(part));
            }
            for (std::size_t k = 0; k < outlines.size(); ++k) {
                CompiledNode part;
                part.name = n.name + " outline " + std::to_string(k + 1);
                part.parent = at;
                part.keys.push_back(KeyFrame{});
                part.split_part = true;
                part.outline = true;
                part.models = {outlines[k]};
                part.centre_offset = bounding_centre(part.models);
                add_node(std::move(part));
            }
        }
        if (static_cast<int>(m_scene.nodes.size()) > limit::nodes) {
            throw SceneError(SourcePlace{m_scene.file}, "the scene has " + std::to_string(m_scene.nodes.size()) +
                                                            " nodes; the service lists at most 16384: use fewer");
        }
        // A node's culling radius is its first model's: it must cover all the node's models.
        for (const CompiledNode& node : m_scene.nodes) {
            if (node.models.size() > 1) {
                std::int32_t radius = 0;
                for (const int m : node.models) {
                    radius = std::max(radius, m_scene.models[static_cast<std::size_t>(m)].records.radius);
                }
                m_scene.models[static_cast<std::size_t>(node.models[0])].records.radius = radius;
            }
        }
    }

    int add_node(CompiledNode node) {
        const int at = static_cast<int>(m_scene.nodes.size());
        if (node.parent >= 0) {
            m_scene.nodes[static_cast<std::size_t>(node.parent)].children.push_back(at);
        } else {
            m_scene.roots.push_back(at);
        }
        m_scene.nodes.push_back(std::move(node));
        return at;
    }

    // The middle of the box around the models' vertices: the node's centre for painter order.
    Triple bounding_centre(const std::vector<int>& models) const {
        std::int32_t low[3] = {32767, 32767, 32767}, high[3] = {-32767, -32767, -32767};
        bool any = false;
        for (const int m : models) {
            for (const Vector3& v : m_scene.models[static_cast<std::size_t>(m)].records.vertices) {
                const std::int32_t c[3] = {v.x, v.y, v.z};
                for (int i = 0; i < 3; ++i) {
                    low[i] = std::min(low[i], c[i]);
                    high[i] = std::max(high[i], c[i]);
                }
                any = true;
            }
        }
        if (!any) {
            return Triple{};
        }
        return Triple{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    }

    void summarise() {
        const SceneStatistics& s = m_scene.statistics;
        if (s.dropped_polygons > 0) {
            m_scene.warnings.push_back(std::to_string(s.dropped_polygons) +
                                       " degenerate polygons dropped (fewer than three distinct points or no area)");
        }
        if (s.split_faces > 0) {
            m_scene.warnings.push_back(std::to_string(s.split_faces) +
                                       " faces split (more corners than a polygon holds, or not flat)");
        }
        if (s.clamped_texcoords > 0) {
            m_scene.warnings.push_back(std::to_string(s.clamped_texcoords) +
                                       " faces had texture coordinates beyond one tile, clamped to the texture");
        }
        if (s.merged_colours > 0) {
            m_scene.warnings.push_back(std::to_string(s.merged_colours) + " colours merged into the 16 of the palette");
        }
        for (std::size_t i = 0; i < m_scene.models.size(); ++i) {
            if (m_scene.models[i].name.find(" part ") != std::string::npos &&
                m_scene.models[i].name.ends_with(" part 1")) {
                m_scene.warnings.push_back(
                    "model '" + m_scene.models[i].name.substr(0, m_scene.models[i].name.size() - 7) +
                    "' split into several models (at most 1872 polygons and 5461 vertices each)");
            }
        }
    }

    const SceneDescription& m_description;
    CompiledScene m_scene;
    std::vector<LoadedModel> m_loaded;
    std::vector<PendingTexture> m_pending;
    std::uint16_t m_next_page = 0;  // the first page of the next texture
    // The colour each flat polygon should show, by model, until the palette is known.
    std::map<int, std::vector<std::optional<Colour>>> m_wanted;
    std::map<std::string, std::vector<int>> m_chunks;
};

Triple interpolate(const Triple& a, const Triple& b, std::int32_t step, std::int32_t steps) {
    Triple t{};
    for (std::size_t i = 0; i < 3; ++i) {
        t[i] = static_cast<std::int32_t>(a[i] + (static_cast<std::int64_t>(b[i]) - a[i]) * step / steps);
    }
    return t;
}

template <typename Field>
Triple keyed(const std::vector<KeyFrame>& keys, std::int32_t frame, Field field) {
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (frame < keys[i].frame) {
            return interpolate(keys[i - 1].*field, keys[i].*field, frame - keys[i - 1].frame,
                               keys[i].frame - keys[i - 1].frame);
        }
    }
    return keys.back().*field;
}

}  // namespace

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

Triple position_at(const CompiledNode& node, std::int32_t frame) {
    return keyed(node.keys, frame, &KeyFrame::position);
}

Triple angles_at(const CompiledNode& node, std::int32_t frame) {
    Triple a = keyed(node.keys, frame, &KeyFrame::angles);
    for (std::size_t i = 0; i < 3; ++i) {
        a[i] = static_cast<std::int32_t>(a[i] + static_cast<std::int64_t>(node.spin[i]) * frame);
    }
    return a;
}

Triple camera_position_at(const CompiledScene& scene, std::int32_t frame) {
    return keyed(scene.camera_keys, frame, &KeyFrame::position);
}

Triple camera_angles_at(const CompiledScene& scene, std::int32_t frame) {
    return keyed(scene.camera_keys, frame, &KeyFrame::angles);
}

std::int16_t whole_degrees(std::int32_t angle_units) {
    // Nearest whole degree, halves upward: floor((u + 8) / 16), then into 0..359.
    const std::int64_t d =
        (static_cast<std::int64_t>(angle_units) + angle_units_per_degree / 2) >= 0
            ? (static_cast<std::int64_t>(angle_units) + angle_units_per_degree / 2) / angle_units_per_degree
            : -((-(static_cast<std::int64_t>(angle_units) + angle_units_per_degree / 2) + angle_units_per_degree - 1) /
                angle_units_per_degree);
    return static_cast<std::int16_t>(((d % 360) + 360) % 360);
}

CompiledScene compile_scene(const SceneDescription& description) {
    return Compiler(description).run();
}

CompiledScene load_scene(const std::filesystem::path& file) {
    return compile_scene(read_scene_file(file));
}

}  // namespace lumo3d::tools::scene
