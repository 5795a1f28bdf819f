#include "tools/scene/scene_file.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include <toml++/toml.h>

#include "tools/hex_digit.hpp"
#include "tools/input_file.hpp"
#include "tools/scene/toml_depth.hpp"

namespace lumo3d::tools::scene {

namespace {

// Far more than any scene written by hand or by a tool (the demo's is 3 KB), and a bound on what a
// scene that never ends (/dev/zero, a pipe) makes the tools read.
constexpr InputKind scene_file_input{"scene file", 16 * 1024 * 1024, InputSource::any_stream};

// The keys a table may hold; anything else is a misspelling and an error.
class TableReader {
public:
    TableReader(const toml::table& table, std::string name, const std::string& file)
        : m_table(table), m_name(std::move(name)), m_file(file) {}

    SourcePlace place_of(const toml::node& node) const {
        return SourcePlace{m_file, static_cast<int>(node.source().begin.line),
                           static_cast<int>(node.source().begin.column)};
    }
    SourcePlace place() const { return place_of(m_table); }
    [[noreturn]] void fail(const toml::node& node, const std::string& message) const {
        throw SceneError(place_of(node), message);
    }

    const toml::node* get(std::string_view key) {
        m_known.insert(std::string(key));
        return m_table.get(key);
    }

    void finish() const {
        for (const auto& [key, node] : m_table) {
            if (!m_known.contains(std::string(key.str()))) {
                std::string known;
                for (const std::string& k : m_known) {
                    known += known.empty() ? k : ", " + k;
                }
                const SourcePlace place{m_file, static_cast<int>(key.source().begin.line),
                                        static_cast<int>(key.source().begin.column)};
                throw SceneError(
                    place.line > 0 ? place : place_of(node),
                    "unknown key '" + std::string(key.str()) + "' in " + m_name + " (expected one of: " + known + ")");
            }
        }
    }

    std::optional<double> number(std::string_view key, double low, double high) {
        const toml::node* node = get(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        return number_of(*node, key, low, high);
    }
    double number_of(const toml::node& node, std::string_view key, double low, double high) const {
        double value = 0;
        if (const auto* i = node.as_integer()) {
            value = static_cast<double>(i->get());
        } else if (const auto* f = node.as_floating_point()) {
            value = f->get();
        } else {
            fail(node, std::string("'") + std::string(key) + "' must be a number");
        }
        if (!(value >= low && value <= high)) {
            fail(node, std::string("'") + std::string(key) + "' is " + format(value) + "; it must lie from " +
                           format(low) + " to " + format(high));
        }
        return value;
    }
    std::optional<std::int64_t> integer(std::string_view key, std::int64_t low, std::int64_t high) {
        const toml::node* node = get(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        const auto* i = node->as_integer();
        if (i == nullptr) {
            fail(*node, std::string("'") + std::string(key) + "' must be a whole number");
        }
        if (i->get() < low || i->get() > high) {
            fail(*node, std::string("'") + std::string(key) + "' is " + std::to_string(i->get()) +
                            "; it must lie from " + std::to_string(low) + " to " + std::to_string(high));
        }
        return i->get();
    }
    std::optional<bool> boolean(std::string_view key) {
        const toml::node* node = get(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        const auto* b = node->as_boolean();
        if (b == nullptr) {
            fail(*node, std::string("'") + std::string(key) + "' must be true or false");
        }
        return b->get();
    }
    std::optional<std::string> string(std::string_view key) {
        const toml::node* node = get(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        const auto* s = node->as_string();
        if (s == nullptr) {
            fail(*node, std::string("'") + std::string(key) + "' must be a string");
        }
        return s->get();
    }
    // An array of exactly `count` numbers.
    template <std::size_t count>
    std::optional<std::array<double, count>> numbers(std::string_view key, double low, double high) {
        const toml::node* node = get(key);
        if (node == nullptr) {
            return std::nullopt;
        }
        return numbers_of<count>(*node, key, low, high);
    }
    template <std::size_t count>
    std::array<double, count> numbers_of(const toml::node& node, std::string_view key, double low, double high) const {
        const auto* a = node.as_array();
        if (a == nullptr || a->size() != count) {
            fail(node,
                 std::string("'") + std::string(key) + "' must be an array of " + std::to_string(count) + " numbers");
        }
        std::array<double, count> values{};
        for (std::size_t i = 0; i < count; ++i) {
            values[i] = number_of(*a->get(i), key, low, high);
        }
        return values;
    }

private:
    static std::string format(double v) {
        if (v == std::floor(v) && std::fabs(v) < 1e15) {
            return std::to_string(static_cast<long long>(v));
        }
        return std::to_string(v);
    }

    const toml::table& m_table;
    std::string m_name;
    const std::string& m_file;
    std::set<std::string> m_known;
};

// Positions reach the service as 32-bit values, but its sums stay exact only below 2^21.
constexpr double position_limit = 2097151;
constexpr double angle_limit = 1.0e6;

Triple whole_units(const std::array<double, 3>& v) {
    return Triple{static_cast<std::int32_t>(std::lround(v[0])), static_cast<std::int32_t>(std::lround(v[1])),
                  static_cast<std::int32_t>(std::lround(v[2]))};
}
Triple angle_units(const std::array<double, 3>& v) {
    Triple t{};
    for (std::size_t i = 0; i < 3; ++i) {
        t[i] = static_cast<std::int32_t>(std::lround(v[i] * angle_units_per_degree));
    }
    return t;
}

std::optional<Colour> parse_colour_text(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::uint8_t parts[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit_value(text[static_cast<std::size_t>(1 + 2 * i)]);
        const int low = hex_digit_value(text[static_cast<std::size_t>(2 + 2 * i)]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        parts[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Colour{parts[0], parts[1], parts[2]};
}

Colour colour_of(const TableReader& reader, const toml::node& node, std::string_view key) {
    const auto* s = node.as_string();
    const std::optional<Colour> colour = s != nullptr ? parse_colour_text(s->get()) : std::nullopt;
    if (!colour) {
        reader.fail(node, std::string("'") + std::string(key) + "' must be a colour written \"#RRGGBB\"");
    }
    return *colour;
}

class SceneReader {
public:
    SceneReader(const std::filesystem::path& file) : m_file(file.string()), m_folder(file.parent_path()) {}

    SceneDescription read(const toml::table& root) {
        SceneDescription scene;
        scene.file = m_file;
        TableReader top(root, "the scene file", m_file);
        if (const toml::node* node = top.get("scene")) {
            read_scene(table_of(top, *node, "scene"), scene);
        }
        if (const toml::node* node = top.get("camera")) {
            read_camera(table_of(top, *node, "camera"), scene.camera, scene.frames);
        }
        if (const toml::node* node = top.get("palette")) {
            read_palette(top, *node, scene.palette);
        }
        if (const toml::node* node = top.get("models")) {
            const toml::table& models = table_of(top, *node, "models");
            for (const auto& [key, value] : models) {
                scene.models.push_back(read_model(std::string(key.str()), table_of(top, value, "a model")));
            }
        }
        if (const toml::node* node = top.get("node")) {
            const auto* nodes = node->as_array();
            if (nodes == nullptr || !nodes->is_array_of_tables()) {
                top.fail(*node, "'node' must be an array of tables, each written [[node]]");
            }
            for (const toml::node& n : *nodes) {
                scene.nodes.push_back(read_node(*n.as_table(), scene));
            }
        }
        top.finish();
        if (scene.nodes.empty()) {
            throw SceneError(SourcePlace{m_file}, "the scene has no nodes: add at least one [[node]] with models");
        }
        check_models_of_nodes(scene);
        order_tree(scene);
        return scene;
    }

private:
    const toml::table& table_of(const TableReader& reader, const toml::node& node, const std::string& what) const {
        const auto* table = node.as_table();
        if (table == nullptr) {
            reader.fail(node, "'" + what + "' must be a table");
        }
        return *table;
    }

    void read_scene(const toml::table& table, SceneDescription& scene) {
        TableReader r(table, "[scene]", m_file);
        scene.frames = static_cast<std::int32_t>(r.integer("frames", 1, 100000).value_or(1));
        if (const auto form = r.string("transform")) {
            if (*form == "camera") {
                scene.transform = TransformForm::camera;
            } else if (*form == "two-stage") {
                scene.transform = TransformForm::two_stage;
            } else {
                r.fail(*r.get("transform"), "'transform' must be \"camera\" (function 50) or \"two-stage\" (52)");
            }
        }
        if (const auto angles = r.numbers<3>("world_angles", -angle_limit, angle_limit)) {
            scene.world_angles = angle_units(*angles);
        }
        scene.painter = r.boolean("painter").value_or(true);
        r.finish();
    }

    void read_camera(const toml::table& table, CameraDescription& camera, std::int32_t frames) {
        TableReader r(table, "[camera]", m_file);
        if (const auto p = r.numbers<3>("position", -position_limit, position_limit)) {
            camera.position = whole_units(*p);
        }
        if (const auto a = r.numbers<3>("angles", -angle_limit, angle_limit)) {
            camera.angles = angle_units(*a);
        }
        camera.projection_scale = static_cast<std::int16_t>(r.integer("scale", 1, 32767).value_or(300));
        camera.depth_offset = static_cast<std::int16_t>(r.integer("eye", -32768, 32767).value_or(0));
        camera.near_distance = static_cast<std::int16_t>(r.integer("near", 0, 32767).value_or(20));
        camera.far_distance = static_cast<std::int32_t>(r.integer("far", 0, 2147483647).value_or(100000));
        if (camera.far_distance < camera.near_distance) {
            r.fail(*r.get("far"), "'far' must not be less than 'near'");
        }
        if (camera.near_distance + camera.depth_offset < 1) {
            r.fail(table, "the eye must lie before the near plane: near + eye must be 1 or more");
        }
        if (const auto clip = r.numbers<4>("clip", 0, 639)) {
            const toml::node& node = *r.get("clip");
            if ((*clip)[1] > 399 || (*clip)[3] > 399) {
                r.fail(node, "'clip' rows must lie from 0 to 399");
            }
            if ((*clip)[0] >= (*clip)[2] || (*clip)[1] >= (*clip)[3]) {
                r.fail(node, "'clip' is [left, top, right, bottom] with left < right and top < bottom");
            }
            camera.clip_window = std::array<std::int16_t, 4>{};
            for (std::size_t i = 0; i < 4; ++i) {
                (*camera.clip_window)[i] = static_cast<std::int16_t>((*clip)[i]);
            }
        }
        camera.keys = read_keys(r, "camera", KeyFrame{0, camera.position, camera.angles}, frames);
        r.finish();
    }

    void read_palette(const TableReader& top, const toml::node& node, PaletteDescription& palette) {
        if (const auto* s = node.as_string()) {
            if (s->get() != "auto") {
                top.fail(node, "'palette' must be \"auto\" or a table");
            }
            return;
        }
        TableReader r(table_of(top, node, "palette"), "[palette]", m_file);
        palette.dither = r.boolean("dither").value_or(true);
        const toml::node* colours = r.get("colours");
        if (colours != nullptr && colours->as_string() != nullptr && colours->as_string()->get() == "auto") {
            palette.automatic = true;
        } else if (colours != nullptr) {
            const auto* a = colours->as_array();
            if (a == nullptr || a->empty() || a->size() > 16) {
                r.fail(*colours, "'colours' must be \"auto\" or an array of 1 to 16 colours \"#RRGGBB\"");
            }
            palette.automatic = false;
            for (const toml::node& c : *a) {
                palette.colours.push_back(colour_of(r, c, "colours"));
            }
        }
        if (const toml::node* background = r.get("background")) {
            if (!palette.automatic) {
                r.fail(*background,
                       "'background' is colour 0 of an automatic palette; with 'colours' given, "
                       "colour 0 is the first of them");
            }
            palette.colours = {colour_of(r, *background, "background")};
        }
        r.finish();
    }

    MaterialOverride read_material(TableReader& r) {
        MaterialOverride m;
        if (const toml::node* c = r.get("colour")) {
            m.colour = colour_of(r, *c, "colour");
        }
        if (const auto texture = r.string("texture")) {
            m.texture = m_folder / *texture;
        }
        if (const auto size = r.numbers<2>("texture_size", 1, 256)) {
            m.texture_size = std::array<int, 2>{static_cast<int>((*size)[0]), static_cast<int>((*size)[1])};
        }
        m.transparent = r.boolean("transparent").value_or(false);
        return m;
    }

    ModelDescription read_model(const std::string& name, const toml::table& table) {
        TableReader r(table, "model '" + name + "'", m_file);
        ModelDescription model;
        model.name = name;
        model.place = r.place();
        const auto obj = r.string("obj");
        const auto shape = r.string("shape");
        if (obj.has_value() == shape.has_value()) {
            r.fail(table, "model '" + name +
                              "' needs either 'obj' (a Wavefront OBJ file) or 'shape' "
                              "(cube, plane, sphere or torus), not both");
        }
        if (obj) {
            model.obj = m_folder / *obj;
        } else {
            read_shape(r, *shape, model.shape);
        }
        if (const toml::node* scale = r.get("scale")) {
            if (const auto* s = scale->as_string()) {
                if (s->get() != "fit") {
                    r.fail(*scale, "'scale' must be a number or \"fit\"");
                }
            } else {
                model.scale = r.number_of(*scale, "scale", 1e-6, 1e6);
            }
        } else if (!obj) {
            model.scale = 1.0;  // a shape's sizes are in model units already
        }
        model.fit_size = r.number("fit_size", 1, 32767).value_or(100);
        model.depth_sort = r.boolean("depth_sort").value_or(true);
        model.outline = r.boolean("outline").value_or(false);
        if (model.outline && !model.depth_sort) {
            // The outline drawer records the outlines of ordered models only.
            r.fail(*r.get("depth_sort"),
                   "'depth_sort = false' cannot go with 'outline = true': outlines are recorded far to near");
        }
        model.shade = r.number("shade", 0, 1).value_or(0);
        if (const auto light = r.string("light")) {
            static const std::map<std::string, LightKind> lights{
                {"world", LightKind::world}, {"camera", LightKind::camera}, {"model", LightKind::model}};
            const auto found = lights.find(*light);
            if (found == lights.end()) {
                r.fail(*r.get("light"),
                       "'light' must be \"world\" (fixed in the world), \"camera\" (fixed to the "
                       "camera) or \"model\" (turning with the model)");
            }
            model.light = found->second;
        }
        if (const auto origin = r.string("origin")) {
            if (*origin != "centre" && *origin != "file") {
                r.fail(*r.get("origin"),
                       "'origin' must be \"centre\" (the middle of the model's box) or \"file\" "
                       "(where its file has it)");
            }
            model.origin = *origin == "centre" ? ModelOrigin::centre : ModelOrigin::file;
        }
        model.seal = r.boolean("seal").value_or(true);
        model.join = r.boolean("join").value_or(true);
        model.material = read_material(r);
        r.finish();
        return model;
    }

    void read_shape(TableReader& r, const std::string& kind, ShapeDescription& shape) {
        static const std::map<std::string, ShapeKind> kinds{{"cube", ShapeKind::cube},
                                                            {"plane", ShapeKind::plane},
                                                            {"sphere", ShapeKind::sphere},
                                                            {"torus", ShapeKind::torus}};
        const auto found = kinds.find(kind);
        if (found == kinds.end()) {
            r.fail(*r.get("shape"), "unknown shape '" + kind + "' (shapes: cube, plane, sphere, torus)");
        }
        shape.kind = found->second;
        if (const toml::node* size = r.get("size")) {
            if (size->as_array() != nullptr) {
                shape.size = r.numbers_of<3>(*size, "size", 0.001, 65535);
            } else {
                const double edge = r.number_of(*size, "size", 0.001, 65535);
                shape.size = {edge, edge, edge};
            }
        }
        shape.radius = r.number("radius", 0.001, 32767).value_or(shape.radius);
        shape.tube = r.number("tube", 0.001, 32767).value_or(shape.tube);
        shape.segments = static_cast<int>(r.integer("segments", 3, 64).value_or(shape.segments));
        shape.rings = static_cast<int>(r.integer("rings", 2, 64).value_or(shape.rings));
        shape.inside = r.boolean("inside").value_or(false);
    }

    NodeDescription read_node(const toml::table& table, const SceneDescription& scene) {
        TableReader r(table, "a [[node]]", m_file);
        NodeDescription node;
        node.place = r.place();
        const auto name = r.string("name");
        if (!name || name->empty()) {
            r.fail(table, "every [[node]] needs a 'name'");
        }
        node.name = *name;
        node.parent = r.string("parent");
        if (const auto p = r.numbers<3>("position", -position_limit, position_limit)) {
            node.position = whole_units(*p);
        }
        if (const auto a = r.numbers<3>("angles", -angle_limit, angle_limit)) {
            node.angles = angle_units(*a);
        }
        if (const auto c = r.numbers<3>("centre", -position_limit, position_limit)) {
            node.centre_offset = whole_units(*c);
        }
        node.depth_sort = r.boolean("depth_sort").value_or(false);
        if (const toml::node* models = r.get("models")) {
            const auto* a = models->as_array();
            if (a == nullptr) {
                r.fail(*models, "'models' must be an array of model names");
            }
            for (const toml::node& m : *a) {
                if (m.as_string() == nullptr) {
                    r.fail(m, "'models' must be an array of model names");
                }
                node.models.push_back(m.as_string()->get());
            }
            if (node.models.size() > 3) {
                r.fail(*models, "a node holds at most three models: give the others to child nodes");
            }
        }
        if (const auto spin = r.numbers<3>("spin", -angle_limit, angle_limit)) {
            node.spin = angle_units(*spin);
        }
        node.keys = read_keys(r, "node", KeyFrame{0, node.position, node.angles}, scene.frames);
        r.finish();
        return node;
    }

    // The key frames of a node or of the camera ([[OWNER.key]]); `own` is the placement the
    // first key starts from.
    std::vector<KeyFrame> read_keys(TableReader& r, const std::string& owner, const KeyFrame& own,
                                    std::int32_t frames) {
        std::vector<KeyFrame> keys;
        if (const toml::node* node = r.get("key")) {
            const auto* a = node->as_array();
            if (a == nullptr || !a->is_array_of_tables()) {
                r.fail(*node, "'key' must be an array of tables, each written [[" + owner + ".key]]");
            }
            for (const toml::node& k : *a) {
                keys.push_back(read_key(*k.as_table(), owner, keys.empty() ? own : keys.back(), !keys.empty(), frames));
            }
        }
        return keys;
    }

    // `before` gives the position and angles a key does not: the key before it, or the owner's
    // own placement for the first (`has_before` false).
    KeyFrame read_key(const toml::table& table, const std::string& owner, const KeyFrame& before, bool has_before,
                      std::int32_t frames) {
        TableReader r(table, "a [[" + owner + ".key]]", m_file);
        KeyFrame key;
        const auto frame = r.integer("frame", 0, 100000);
        if (!frame) {
            r.fail(table, "every [[" + owner + ".key]] needs a 'frame'");
        }
        if (*frame >= frames) {
            r.fail(*r.get("frame"), "key frame " + std::to_string(*frame) + " lies past the animation's " +
                                        std::to_string(frames) + " frames (frames in [scene])");
        }
        key.frame = static_cast<std::int32_t>(*frame);
        if (has_before && key.frame <= before.frame) {
            r.fail(*r.get("frame"), "key frames must come in increasing frame order");
        }
        key.position = before.position;
        key.angles = before.angles;
        if (const auto p = r.numbers<3>("position", -position_limit, position_limit)) {
            key.position = whole_units(*p);
        }
        if (const auto a = r.numbers<3>("angles", -angle_limit, angle_limit)) {
            key.angles = angle_units(*a);
        }
        r.finish();
        return key;
    }

    void check_models_of_nodes(const SceneDescription& scene) const {
        std::set<std::string> names;
        for (const ModelDescription& m : scene.models) {
            names.insert(m.name);
        }
        for (const NodeDescription& n : scene.nodes) {
            for (const std::string& m : n.models) {
                if (!names.contains(m)) {
                    throw SceneError(n.place, "node '" + n.name + "' uses model '" + m + "', which no [models." + m +
                                                  "] table defines");
                }
            }
        }
    }

    // Puts parents before children and refuses unknown parents, doubled names and cycles, in
    // time n log n. The order is the one of passes over the file that each take, in file order,
    // every node whose parent is already placed: a node goes in its parent's pass when it comes
    // after its parent in the file, else in the pass after.
    void order_tree(SceneDescription& scene) const {
        constexpr std::size_t none = static_cast<std::size_t>(-1);
        const std::size_t count = scene.nodes.size();
        std::map<std::string, std::size_t> index;
        for (std::size_t i = 0; i < count; ++i) {
            const NodeDescription& n = scene.nodes[i];
            if (!index.emplace(n.name, i).second) {
                throw SceneError(n.place, "a second node named '" + n.name + "': node names must differ");
            }
        }
        std::vector<std::size_t> parent(count, none);
        std::vector<std::vector<std::size_t>> children(count);
        std::vector<std::size_t> roots;
        for (std::size_t i = 0; i < count; ++i) {
            const NodeDescription& n = scene.nodes[i];
            if (!n.parent) {
                roots.push_back(i);
                continue;
            }
            const auto found = index.find(*n.parent);
            if (found == index.end()) {
                throw SceneError(n.place, "node '" + n.name + "' names the parent '" + *n.parent +
                                              "', which is no node of the scene");
            }
            parent[i] = found->second;
            children[found->second].push_back(i);
        }
        // Every node has one parent at most, so a node that no root reaches lies on a cycle or
        // below one. The first node of the file that lies on a cycle names it.
        std::vector<std::size_t> pass(count, 0);
        std::vector<std::size_t> reached = roots;
        for (const std::size_t r : roots) {
            pass[r] = 1;
        }
        for (std::size_t k = 0; k < reached.size(); ++k) {
            const std::size_t p = reached[k];
            for (const std::size_t c : children[p]) {
                pass[c] = pass[p] + (p < c ? 0 : 1);
                reached.push_back(c);
            }
        }
        if (reached.size() < count) {
            report_cycle(scene, parent, pass);
        }
        std::vector<std::pair<std::size_t, std::size_t>> order;  // pass, file position
        order.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            order.emplace_back(pass[i], i);
        }
        std::sort(order.begin(), order.end());
        std::vector<NodeDescription> ordered;
        ordered.reserve(count);
        for (const auto& [p, i] : order) {
            ordered.push_back(std::move(scene.nodes[i]));
        }
        scene.nodes = std::move(ordered);
    }

    // `pass` is 0 for the nodes no root reaches: those on a cycle and those below one.
    [[noreturn]] void report_cycle(const SceneDescription& scene, const std::vector<std::size_t>& parent,
                                   const std::vector<std::size_t>& pass) const {
        const std::size_t count = scene.nodes.size();
        // A node lies on a cycle when walking up from it comes back to it: mark each walk's
        // nodes with the walk's start, so that every node is walked through once.
        constexpr std::size_t none = static_cast<std::size_t>(-1);
        std::vector<std::size_t> walk(count, none);
        std::vector<bool> on_cycle(count, false);
        for (std::size_t i = 0; i < count; ++i) {
            if (pass[i] != 0 || walk[i] != none) {
                continue;
            }
            std::size_t at = i;
            while (walk[at] == none) {
                walk[at] = i;
                at = parent[at];
            }
            if (walk[at] == i) {
                for (std::size_t c = at; !on_cycle[c]; c = parent[c]) {
                    on_cycle[c] = true;
                }
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (on_cycle[i]) {
                const NodeDescription& n = scene.nodes[i];
                std::string cycle = n.name;
                for (std::size_t at = parent[i]; at != i; at = parent[at]) {
                    cycle += " -> " + scene.nodes[at].name;
                }
                throw SceneError(n.place, "the nodes form a cycle (" + cycle + " -> " + n.name +
                                              "): a node cannot be its own ancestor");
            }
        }
        throw SceneError(SourcePlace{m_file}, "the nodes form a cycle");
    }

    std::string m_file;
    std::filesystem::path m_folder;
};

}  // namespace

SceneDescription parse_scene_text(std::string_view text, const std::filesystem::path& file) {
    check_toml_depth(text, file.string());
    toml::table root;
    try {
        root = toml::parse(text, file.string());
    } catch (const toml::parse_error& error) {
        throw SceneError(SourcePlace{file.string(), static_cast<int>(error.source().begin.line),
                                     static_cast<int>(error.source().begin.column)},
                         std::string(error.description()));
    }
    return SceneReader(file).read(root);
}

SceneDescription read_scene_file(const std::filesystem::path& file) {
    try {
        return parse_scene_text(read_input_file(file, scene_file_input), file);
    } catch (const InputFileError& error) {
        throw SceneError(SourcePlace{file.string()}, error.what());
    }
}

std::string scene_format_help() {
    return R"(Scene files (TOML; docs/scene-format.md gives every key, its unit and its default):

  [scene]    frames = 60 (animation length), transform = "two-stage" | "camera" (function 52 or 50),
             world_angles = [x, y, z] (degrees), painter = true (order the whole scene far to near)
  [camera]   position = [x, y, z], angles = [x, y, z] (degrees), scale = 300 (projection),
             eye = 0 (depth offset), near = 20, far = 100000, clip = [left, top, right, bottom]
  [[camera.key]]  frame = N, position = [x, y, z], angles = [x, y, z] (a moving camera, as node keys)
  [palette]  colours = ["#RRGGBB", ...] (up to 16; colour 0 is the background) or "auto",
             background = "#000000" (with auto), dither = true (Floyd-Steinberg on textures)
  [models.NAME]  obj = "file.obj" (materials: Kd colour, map_Kd texture) or
             shape = "cube" | "plane" | "sphere" | "torus" with size = N or [x, y, z], radius, tube,
             segments, rings, inside = true (faces turned inward: a room);
             scale = N | "fit" (with fit_size = 100), depth_sort = true, colour = "#RRGGBB",
             texture = "file.png" (PNG, JPEG, TGA or BMP), texture_size = [w, h] (texels, at most 256),
             transparent = false,
             origin = "centre" | "file" (default: the middle of its box with fit, else the file's),
             shade = 0 (flat colours lit from above left: 0 none to 1 full),
             light = "world" | "camera" | "model" (where that light stays; default world),
             outline = false (drawn as the edges of its visible polygons, over the picture),
             seal = true (a flat polygon under each opaque textured one, against pinholes),
             join = true (two triangles that make a flat quadrilateral drawn as it)
  [[node]]   name, parent = "NAME" (none: a root), position = [x, y, z], angles = [x, y, z],
             centre = [x, y, z] (default: the middle of its models), depth_sort = false,
             models = ["NAME", ...] (at most three), spin = [x, y, z] (degrees a frame)
  [[node.key]]  frame = N, position = [x, y, z], angles = [x, y, z] (interpolated between keys)

Units: model units (16-bit in models, 32-bit positions), whole degrees reach the service.
Paths are relative to the scene file's folder.

Example:

  [scene]
  frames = 30
  [camera]
  position = [0, 40, -300]
  [palette]
  colours = "auto"
  [models.box]
  shape = "cube"
  size = 80
  texture = "bricks.png"
  [models.floor]
  shape = "plane"
  size = [600, 1, 600]
  colour = "#336633"
  [[node]]
  name = "floor"
  models = ["floor"]
  [[node]]
  name = "box"
  position = [0, 40, 0]
  models = ["box"]
  spin = [0, 3, 0]
)";
}

}  // namespace lumo3d::tools::scene
