#include "tools/scene/asset_files.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "fixmath/vector_types.hpp"
#include "pc98/expanded_memory.hpp"
#include "resident/service_environment.hpp"
#include "scene/scene.hpp"
#include "scene/scene_node.hpp"
#include "tools/scene/scene_error.hpp"
#include "tools/scene/scene_records.hpp"

namespace lumo3d::tools::scene {

namespace {

constexpr std::string_view model_magic = "L3DMODEL";
constexpr std::string_view texture_magic = "L3DTEXTR";
constexpr std::string_view palette_magic = "L3DPALET";

namespace model_field {
inline constexpr std::size_t magic = 0;
inline constexpr std::size_t version = 8;
inline constexpr std::size_t header_bytes = 10;
inline constexpr std::size_t file_bytes = 12;
inline constexpr std::size_t image_offset = 16;
inline constexpr std::size_t image_file_bytes = 20;
inline constexpr std::size_t image_memory_bytes = 24;
inline constexpr std::size_t relocation_offset = 28;
inline constexpr std::size_t relocation_count = 32;
inline constexpr std::size_t node_table_offset = 36;
inline constexpr std::size_t node_count = 40;
inline constexpr std::size_t frame_count = 42;
inline constexpr std::size_t animation_offset = 44;
inline constexpr std::size_t flags = 48;
inline constexpr std::size_t ems_pages = 50;
inline constexpr std::size_t scene = 52;
inline constexpr std::size_t environment = 56;
inline constexpr std::size_t camera_matrix = 60;
inline constexpr std::size_t projection_scale = 64;
inline constexpr std::size_t depth_offset = 66;
inline constexpr std::size_t near_distance = 68;
inline constexpr std::size_t far_distance = 70;
inline constexpr std::size_t clip_window = 74;
inline constexpr std::size_t world_degrees = 82;
inline constexpr std::size_t camera_degrees = 88;
inline constexpr std::size_t camera_position = 94;
inline constexpr std::size_t size = 112;
}  // namespace model_field

constexpr std::size_t placement_bytes = 18;
constexpr std::size_t small_header_bytes = 16;  // the texture and palette files' header
constexpr std::size_t palette_entries = 16;
constexpr std::size_t palette_entry_bytes = 3;
constexpr std::uint8_t largest_level = 15;
constexpr std::uint32_t page_bytes = pc98::ExpandedMemory::page_bytes;
// The records must leave a PC-9801 program room in its 640 KB: at most 512 KB, as the scene
// machine's client area.
constexpr std::uint32_t largest_image = 0x80000;
constexpr std::uint16_t first_build_segment = 0x1000;
// The second build's distance has both bytes non-zero, so the low byte of every relocated
// segment differs between the builds, and the first differing byte is a segment's low byte.
constexpr std::uint16_t second_build_segment = 0x2345;

class Writer {
public:
    explicit Writer(std::size_t size) : m_bytes(size, 0) {}
    void u8(std::size_t at, std::uint8_t v) { m_bytes.at(at) = v; }
    void u16(std::size_t at, std::uint16_t v) {
        u8(at, static_cast<std::uint8_t>(v));
        u8(at + 1, static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::size_t at, std::uint32_t v) {
        u16(at, static_cast<std::uint16_t>(v));
        u16(at + 2, static_cast<std::uint16_t>(v >> 16));
    }
    void s16(std::size_t at, std::int16_t v) { u16(at, static_cast<std::uint16_t>(v)); }
    void s32(std::size_t at, std::int32_t v) { u32(at, static_cast<std::uint32_t>(v)); }
    void text(std::size_t at, std::string_view s) { std::copy(s.begin(), s.end(), m_bytes.data() + at); }
    void bytes(std::size_t at, std::span<const std::uint8_t> b) { std::copy(b.begin(), b.end(), m_bytes.data() + at); }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    std::uint8_t u8(std::size_t at) const { return m_bytes[at]; }
    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(u8(at) | u8(at + 1) << 8); }
    std::uint32_t u32(std::size_t at) const { return u16(at) | std::uint32_t{u16(at + 2)} << 16; }
    std::int16_t s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::int32_t s32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }

private:
    std::span<const std::uint8_t> m_bytes;
};

// The checks every asset file's header passes before anything else is read.
void check_header(std::span<const std::uint8_t> file, std::string_view magic, const char* what,
                  std::size_t header_bytes) {
    if (file.size() < magic.size() || !std::equal(magic.begin(), magic.end(), file.begin())) {
        throw AssetError(std::string("not a lumo3d ") + what + " file (it does not start with " + std::string(magic) +
                         ")");
    }
    if (file.size() < header_bytes) {
        throw AssetError(std::string("the ") + what + " file is truncated: " + std::to_string(file.size()) +
                         " bytes, less than its header of " + std::to_string(header_bytes));
    }
    const Reader r(file);
    if (r.u16(8) != asset_version) {
        throw AssetError(std::string("the ") + what + " file has version " + std::to_string(r.u16(8)) +
                         "; this lumo3d reads version " + std::to_string(asset_version));
    }
    if (r.u16(10) != header_bytes) {
        throw AssetError(std::string("the ") + what + " file's header is " + std::to_string(r.u16(10)) +
                         " bytes, not " + std::to_string(header_bytes));
    }
}

void check_size(std::size_t actual, std::uint64_t expected, const char* what) {
    if (actual < expected) {
        throw AssetError(std::string("the ") + what + " file is truncated: " + std::to_string(actual) + " bytes of " +
                         std::to_string(expected));
    }
    if (actual > expected) {
        throw AssetError(std::string("the ") + what + " file has " + std::to_string(actual - expected) +
                         " bytes more than its header accounts for");
    }
}

// A section [offset, offset + bytes) lies within the file.
void check_section(std::uint64_t offset, std::uint64_t bytes, std::size_t file_bytes, const char* name) {
    if (offset < model_field::size || offset + bytes > file_bytes) {
        throw AssetError(std::string("the model file's ") + name + " lies outside the file");
    }
}

// A record of `bytes` at image offset `at`: on a paragraph boundary, inside the image.
void check_record(std::uint32_t at, std::uint32_t bytes, std::uint32_t image_bytes, const std::string& name) {
    if (at % 16 != 0 || std::uint64_t{at} + bytes > image_bytes) {
        throw AssetError("the model file's " + name + " record lies outside its image or off a paragraph boundary");
    }
}

struct Build {
    std::unique_ptr<pc98::Memory> memory = std::make_unique<pc98::Memory>();
    SceneRecords records;
    std::uint32_t end = 0;  // linear, one past the last byte handed out
};

Build build_at(const CompiledScene& scene, std::uint16_t segment) {
    Build b;
    const std::uint32_t first = std::uint32_t{segment} << 4;
    b.end = first;
    b.records = build_scene_records(scene, *b.memory, [&](std::uint32_t bytes) {
        const std::uint32_t at = (b.end + 15) & ~15u;
        if (bytes > 0x10000 || at + bytes - first > largest_image) {
            throw SceneError(SourcePlace{scene.file},
                             "the scene's records do not fit the 512 KB a PC-9801 program can "
                             "give them: use fewer polygons or vertices");
        }
        b.end = at + std::max<std::uint32_t>(bytes, 1);
        return pc98::FarPtr::at(static_cast<std::uint16_t>(at >> 4), 0);
    });
    return b;
}

// The `bytes` from paragraph `segment` on, across as many segments as they take (a FarPtr's
// block reads wrap within its segment).
std::vector<std::uint8_t> read_image(const pc98::Memory& memory, std::uint16_t segment, std::uint32_t bytes) {
    std::vector<std::uint8_t> image(bytes);
    for (std::uint32_t done = 0; done < bytes; done += 0x8000) {
        const std::uint32_t count = std::min<std::uint32_t>(0x8000, bytes - done);
        memory.read_block(pc98::FarPtr::at(static_cast<std::uint16_t>(segment + done / 16), 0),
                          std::span(image.data() + done, count));
    }
    return image;
}

std::uint32_t image_offset(pc98::FarPtr p, std::uint16_t segment) {
    return p.linear().value - (std::uint32_t{segment} << 4);
}

std::array<std::int16_t, 3> degrees_of(const Triple& units) {
    return {whole_degrees(units[0]), whole_degrees(units[1]), whole_degrees(units[2])};
}

}  // namespace

SceneAssets convert_scene(const CompiledScene& scene) {
    if (scene.frames < 1 || scene.frames > 0xFFFF || scene.nodes.size() > 0xFFFF) {
        throw SceneError(SourcePlace{scene.file}, "a converted scene has 1 to 65535 frames and at most 65535 nodes");
    }
    // The files hold one camera placement and the records function 0 draws; nothing would show
    // a moving camera or an outline-mode model, so such a scene is refused rather than cut short.
    if (scene.camera_keys.size() > 1) {
        throw SceneError(SourcePlace{scene.file},
                         "the asset files hold one camera placement: a scene whose camera "
                         "moves ([[camera.key]]) cannot be converted");
    }
    if (scene.outline_model_count() > 0) {
        throw SceneError(SourcePlace{scene.file},
                         "the asset files hold no outline-mode models: a scene with 'outline = true' cannot be "
                         "converted");
    }
    const Build first = build_at(scene, first_build_segment);
    const Build second = build_at(scene, second_build_segment);
    const std::uint32_t size = first.end - (std::uint32_t{first_build_segment} << 4);

    SceneAssets assets;
    ModelAsset& model = assets.model;
    std::vector<std::uint8_t> a = read_image(*first.memory, first_build_segment, size);
    const std::vector<std::uint8_t> b = read_image(*second.memory, second_build_segment, size);
    const auto word = [](const std::vector<std::uint8_t>& v, std::size_t at) {
        return static_cast<std::uint16_t>(v[at] | v[at + 1] << 8);
    };
    constexpr std::uint16_t distance = second_build_segment - first_build_segment;
    const std::uint32_t paragraphs = (size + 15) / 16;
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        const std::uint16_t relative = static_cast<std::uint16_t>(word(a, i) - first_build_segment);
        if (i < 2 || i + 1 >= size || static_cast<std::uint16_t>(word(b, i) - word(a, i)) != distance ||
            relative >= paragraphs) {
            throw SceneError("internal error: the records at byte " + std::to_string(i) +
                             " depend on where they lie, but not as a far pointer into them does");
        }
        a[i] = static_cast<std::uint8_t>(relative);
        a[i + 1] = static_cast<std::uint8_t>(relative >> 8);
        model.relocations.push_back(static_cast<std::uint32_t>(i));
        ++i;
    }
    // What is zero at the end (the frame buffer, empty work buffers) need not be in the file.
    std::size_t kept = size;
    while (kept > 0 && a[kept - 1] == 0) {
        --kept;
    }
    a.resize(kept);
    model.image = std::move(a);
    model.image_memory_bytes = size;

    model.flags =
        static_cast<std::uint16_t>((scene.transform == TransformForm::two_stage ? model_asset_flag::two_stage : 0) |
                                   (scene.camera.clip_window ? model_asset_flag::clip_window : 0));
    model.scene = image_offset(first.records.scene, first_build_segment);
    model.environment = image_offset(first.records.environment.record, first_build_segment);
    model.camera_matrix = image_offset(first.records.camera_matrix, first_build_segment);
    model.projection_scale = scene.camera.projection_scale;
    model.depth_offset = scene.camera.depth_offset;
    model.near_distance = scene.camera.near_distance;
    model.far_distance = scene.camera.far_distance;
    if (scene.camera.clip_window) {
        model.clip_window = *scene.camera.clip_window;
    }
    model.world_degrees = degrees_of(scene.world_angles);
    model.camera_degrees = degrees_of(scene.camera.angles);
    model.camera_position = scene.camera.position;
    model.ems_pages = scene.ems_pages;
    for (const pc98::FarPtr node : first.records.nodes) {
        model.nodes.push_back(image_offset(node, first_build_segment));
    }
    model.frames = static_cast<std::uint16_t>(scene.frames);
    for (std::int32_t f = 0; f < scene.frames; ++f) {
        for (const CompiledNode& n : scene.nodes) {
            model.animation.push_back(NodePlacement{position_at(n, f), degrees_of(angles_at(n, f))});
        }
    }

    assets.textures.pages.assign(std::size_t{scene.ems_pages} * page_bytes, 0);
    for (const CompiledTexture& t : scene.textures) {
        std::copy(t.texels.begin(), t.texels.end(),
                  assets.textures.pages.data() + std::size_t{t.first_page} * page_bytes);
    }
    assets.palette.entries = scene.palette;
    return assets;
}

std::vector<std::uint8_t> encode_model(const ModelAsset& m) {
    namespace f = model_field;
    const std::size_t node_table = f::size;
    const std::size_t relocations = node_table + 4 * m.nodes.size();
    const std::size_t animation = relocations + 4 * m.relocations.size();
    const std::size_t image = animation + placement_bytes * m.animation.size();
    const std::size_t total = image + m.image.size();
    Writer w(total);
    w.text(f::magic, model_magic);
    w.u16(f::version, asset_version);
    w.u16(f::header_bytes, f::size);
    w.u32(f::file_bytes, static_cast<std::uint32_t>(total));
    w.u32(f::image_offset, static_cast<std::uint32_t>(image));
    w.u32(f::image_file_bytes, static_cast<std::uint32_t>(m.image.size()));
    w.u32(f::image_memory_bytes, m.image_memory_bytes);
    w.u32(f::relocation_offset, static_cast<std::uint32_t>(relocations));
    w.u32(f::relocation_count, static_cast<std::uint32_t>(m.relocations.size()));
    w.u32(f::node_table_offset, static_cast<std::uint32_t>(node_table));
    w.u16(f::node_count, static_cast<std::uint16_t>(m.nodes.size()));
    w.u16(f::frame_count, m.frames);
    w.u32(f::animation_offset, static_cast<std::uint32_t>(animation));
    w.u16(f::flags, m.flags);
    w.u16(f::ems_pages, m.ems_pages);
    w.u32(f::scene, m.scene);
    w.u32(f::environment, m.environment);
    w.u32(f::camera_matrix, m.camera_matrix);
    w.s16(f::projection_scale, m.projection_scale);
    w.s16(f::depth_offset, m.depth_offset);
    w.s16(f::near_distance, m.near_distance);
    w.s32(f::far_distance, m.far_distance);
    for (std::size_t i = 0; i < 4; ++i) {
        w.s16(f::clip_window + 2 * i, m.clip_window[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        w.s16(f::world_degrees + 2 * i, m.world_degrees[i]);
        w.s16(f::camera_degrees + 2 * i, m.camera_degrees[i]);
        w.s32(f::camera_position + 4 * i, m.camera_position[i]);
    }
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        w.u32(node_table + 4 * i, m.nodes[i]);
    }
    for (std::size_t i = 0; i < m.relocations.size(); ++i) {
        w.u32(relocations + 4 * i, m.relocations[i]);
    }
    for (std::size_t i = 0; i < m.animation.size(); ++i) {
        const std::size_t at = animation + placement_bytes * i;
        for (std::size_t k = 0; k < 3; ++k) {
            w.s32(at + 4 * k, m.animation[i].position[k]);
            w.s16(at + 12 + 2 * k, m.animation[i].degrees[k]);
        }
    }
    w.bytes(image, m.image);
    return w.take();
}

ModelAsset decode_model(std::span<const std::uint8_t> file) {
    namespace f = model_field;
    check_header(file, model_magic, "model", f::size);
    const Reader r(file);
    check_size(file.size(), r.u32(f::file_bytes), "model");
    ModelAsset m;
    const std::uint32_t image = r.u32(f::image_offset);
    const std::uint32_t image_bytes = r.u32(f::image_file_bytes);
    m.image_memory_bytes = r.u32(f::image_memory_bytes);
    const std::uint32_t relocations = r.u32(f::relocation_offset);
    const std::uint32_t relocation_count = r.u32(f::relocation_count);
    const std::uint32_t node_table = r.u32(f::node_table_offset);
    const std::uint16_t node_count = r.u16(f::node_count);
    m.frames = r.u16(f::frame_count);
    const std::uint32_t animation = r.u32(f::animation_offset);
    check_section(node_table, 4ull * node_count, file.size(), "node table");
    check_section(relocations, 4ull * relocation_count, file.size(), "relocation table");
    check_section(animation, std::uint64_t{placement_bytes} * m.frames * node_count, file.size(), "animation");
    check_section(image, image_bytes, file.size(), "image");
    if (image_bytes > m.image_memory_bytes || m.image_memory_bytes > largest_image) {
        throw AssetError("the model file's image is " + std::to_string(m.image_memory_bytes) +
                         " bytes in memory, with " + std::to_string(image_bytes) +
                         " in the file: at most 524288, and no fewer than in the file");
    }
    if (m.frames == 0) {
        throw AssetError("the model file has no frames");
    }
    m.flags = r.u16(f::flags);
    m.ems_pages = r.u16(f::ems_pages);
    m.scene = r.u32(f::scene);
    m.environment = r.u32(f::environment);
    m.camera_matrix = r.u32(f::camera_matrix);
    check_record(m.scene, Scene::fixed_size, m.image_memory_bytes, "scene");
    check_record(m.environment, service_environment::size, m.image_memory_bytes, "environment");
    check_record(m.camera_matrix, Matrix3::size, m.image_memory_bytes, "camera matrix");
    m.projection_scale = r.s16(f::projection_scale);
    m.depth_offset = r.s16(f::depth_offset);
    m.near_distance = r.s16(f::near_distance);
    m.far_distance = r.s32(f::far_distance);
    for (std::size_t i = 0; i < 4; ++i) {
        m.clip_window[i] = r.s16(f::clip_window + 2 * i);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        m.world_degrees[i] = r.s16(f::world_degrees + 2 * i);
        m.camera_degrees[i] = r.s16(f::camera_degrees + 2 * i);
        m.camera_position[i] = r.s32(f::camera_position + 4 * i);
    }
    for (std::size_t i = 0; i < node_count; ++i) {
        m.nodes.push_back(r.u32(node_table + 4 * i));
        check_record(m.nodes.back(), SceneNode::fixed_size, m.image_memory_bytes, "node " + std::to_string(i));
    }
    for (std::size_t i = 0; i < relocation_count; ++i) {
        const std::uint32_t at = r.u32(relocations + 4 * i);
        // The segment word, after its offset word, within the image's bytes in the file.
        if (at < 2 || std::uint64_t{at} + 2 > image_bytes) {
            throw AssetError("the model file's relocation " + std::to_string(i) + " points outside its image");
        }
        const std::uint16_t relative = r.u16(image + at);
        if (std::uint32_t{relative} * 16 >= m.image_memory_bytes) {
            throw AssetError("the model file's relocation " + std::to_string(i) + " leads outside its image");
        }
        m.relocations.push_back(at);
    }
    for (std::size_t i = 0; i < std::size_t{m.frames} * node_count; ++i) {
        const std::size_t at = animation + placement_bytes * i;
        NodePlacement p;
        for (std::size_t k = 0; k < 3; ++k) {
            p.position[k] = r.s32(at + 4 * k);
            p.degrees[k] = r.s16(at + 12 + 2 * k);
        }
        m.animation.push_back(p);
    }
    m.image.assign(file.begin() + image, file.begin() + image + image_bytes);
    return m;
}

std::vector<std::uint8_t> encode_textures(const TextureAsset& t) {
    Writer w(small_header_bytes + t.pages.size());
    w.text(0, texture_magic);
    w.u16(8, asset_version);
    w.u16(10, small_header_bytes);
    w.u16(12, static_cast<std::uint16_t>(t.pages.size() / page_bytes));
    w.bytes(small_header_bytes, t.pages);
    return w.take();
}

TextureAsset decode_textures(std::span<const std::uint8_t> file) {
    check_header(file, texture_magic, "texture", small_header_bytes);
    const std::uint16_t pages = Reader(file).u16(12);
    check_size(file.size(), small_header_bytes + std::uint64_t{pages} * page_bytes, "texture");
    return TextureAsset{std::vector<std::uint8_t>(file.begin() + small_header_bytes, file.end())};
}

std::vector<std::uint8_t> encode_palette(const PaletteAsset& p) {
    Writer w(small_header_bytes + palette_entries * palette_entry_bytes);
    w.text(0, palette_magic);
    w.u16(8, asset_version);
    w.u16(10, small_header_bytes);
    w.u16(12, palette_entries);
    for (std::size_t i = 0; i < palette_entries; ++i) {
        const std::size_t at = small_header_bytes + palette_entry_bytes * i;
        w.u8(at, p.entries[i].red);
        w.u8(at + 1, p.entries[i].green);
        w.u8(at + 2, p.entries[i].blue);
    }
    return w.take();
}

PaletteAsset decode_palette(std::span<const std::uint8_t> file) {
    check_header(file, palette_magic, "palette", small_header_bytes);
    const Reader r(file);
    if (r.u16(12) != palette_entries) {
        throw AssetError("the palette file has " + std::to_string(r.u16(12)) + " entries, not 16");
    }
    check_size(file.size(), small_header_bytes + palette_entries * palette_entry_bytes, "palette");
    PaletteAsset p;
    for (std::size_t i = 0; i < palette_entries; ++i) {
        const std::size_t at = small_header_bytes + palette_entry_bytes * i;
        p.entries[i] = PaletteEntry{r.u8(at), r.u8(at + 1), r.u8(at + 2)};
        if (std::max({p.entries[i].red, p.entries[i].green, p.entries[i].blue}) > largest_level) {
            throw AssetError("the palette file's entry " + std::to_string(i) + " has a level above 15");
        }
    }
    return p;
}

}  // namespace lumo3d::tools::scene
