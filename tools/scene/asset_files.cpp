#include "tools/scene/asset_files.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "fixmath/vector_types.hpp"
#include "pc98/expanded_memory.hpp"
#include "resident/service_environment.hpp"
#include "scene/scene.hpp"
#include "scene/scene_node.hpp"
#include "sdk/assets/asset_rules.h"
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

static_assert(largest_model_file == ASSET_LARGEST_MODEL_FILE);
static_assert(largest_texture_file == ASSET_SMALL_HEADER + std::size_t{ASSET_MOST_PAGES} * ASSET_PAGE_BYTES);
static_assert(palette_file_bytes == ASSET_SMALL_HEADER + 3 * ASSET_PALETTE_ENTRIES);

// A refusal of the asset rules (sdk/assets/asset_rules.h), which DEMO.COM follows too.
void refuse_unless(const char* problem) {
    if (problem != nullptr) {
        throw AssetError(problem);
    }
}

std::uint32_t file_size_of(std::span<const std::uint8_t> file) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(file.size(), 0xFFFFFFFF));
}

void check_header(std::span<const std::uint8_t> file, std::string_view magic, std::size_t header_bytes) {
    refuse_unless(asset_check_header(file.data(), static_cast<unsigned>(std::min(file.size(), header_bytes)),
                                     std::string(magic).c_str(), static_cast<unsigned>(header_bytes)));
}

// The records as a program has them in memory, before it relocates them: a far pointer leads
// into them when the relocation table lists it, to its segment's paragraph and its offset.
struct UnrelocatedImage {
    std::vector<std::uint8_t> bytes;
    const std::vector<std::uint32_t>* relocations;

    static void read(void* context, lumo3d_u32 at, void* to, unsigned count) {
        const auto& self = *static_cast<const UnrelocatedImage*>(context);
        std::copy_n(self.bytes.begin() + at, count, static_cast<std::uint8_t*>(to));
    }
    static lumo3d_u32 target(void* context, lumo3d_u32 at, lumo3d_far pointer) {
        const auto& self = *static_cast<const UnrelocatedImage*>(context);
        if (!std::binary_search(self.relocations->begin(), self.relocations->end(), at + 2)) {
            return ASSET_OUTSIDE;
        }
        return (pointer >> 16) * 16 + (pointer & 0xFFFF);
    }
};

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
    // What a PC-9801 could not hold is refused before it is made: a placement a node a frame
    // (65,535 frames of 300 nodes made a model file of 354 MB), 16 KB a page of textures.
    const std::uint64_t animation_bytes =
        std::uint64_t{placement_bytes} * std::uint64_t(scene.frames) * scene.nodes.size();
    if (animation_bytes > ASSET_LARGEST_MODEL_FILE) {
        throw SceneError(SourcePlace{scene.file},
                         "the animation of " + std::to_string(scene.frames) + " frames of " +
                             std::to_string(scene.nodes.size()) + " nodes takes " + std::to_string(animation_bytes) +
                             " bytes, more than the 33554432 (32 MB) a model file may have, the most a PC-9801's "
                             "disk partition holds: give the scene fewer frames or nodes");
    }
    if (scene.ems_pages > ASSET_MOST_PAGES) {
        throw SceneError(SourcePlace{scene.file}, "the textures take " + std::to_string(scene.ems_pages) +
                                                      " pages of expanded memory, more than the 2048 (32 MB) of "
                                                      "EMS 4.0: use fewer or smaller textures");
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
    // The files are held to the rules their loader follows, so no program must refuse them.
    try {
        decode_model(encode_model(assets.model));
    } catch (const AssetError& error) {
        throw SceneError(SourcePlace{scene.file},
                         std::string("the converted scene is one a PC-9801 program must refuse: ") + error.what());
    }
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
    check_header(file, model_magic, f::size);
    AssetModel header{};
    asset_read_model(file.data(), &header);
    refuse_unless(asset_check_model(&header, file_size_of(file)));
    const Reader r(file);
    ModelAsset m;
    lumo3d_u32 last = 0;
    for (std::uint32_t i = 0; i < header.relocation_count; ++i) {
        const std::uint32_t at = r.u32(header.relocation_offset + 4 * i);
        refuse_unless(asset_check_relocation(&header, &last, at));
        refuse_unless(asset_check_segment(&header, r.u16(header.image_offset + at)));
        m.relocations.push_back(at);
    }
    for (std::size_t i = 0; i < header.node_count; ++i) {
        m.nodes.push_back(r.u32(header.node_table_offset + 4 * i));
    }
    UnrelocatedImage image{std::vector<std::uint8_t>(header.image_memory_bytes, 0), &m.relocations};
    std::copy_n(file.begin() + header.image_offset, header.image_file_bytes, image.bytes.begin());
    std::vector<lumo3d_u32> sorted_nodes(m.nodes.size());
    std::vector<lumo3d_u8> reached(m.nodes.size() / 8 + 1);
    const AssetImage records{&image, &UnrelocatedImage::read, &UnrelocatedImage::target};
    const AssetWork work{m.nodes.data(), sorted_nodes.data(), reached.data()};
    refuse_unless(asset_check_records(&header, &records, &work));

    m.image_memory_bytes = header.image_memory_bytes;
    m.frames = header.frame_count;
    m.flags = header.flags;
    m.ems_pages = header.ems_pages;
    m.scene = header.scene;
    m.environment = header.environment;
    m.camera_matrix = header.camera_matrix;
    m.projection_scale = header.projection_scale;
    m.depth_offset = header.depth_offset;
    m.near_distance = header.near_distance;
    m.far_distance = header.far_distance;
    std::copy(std::begin(header.clip), std::end(header.clip), m.clip_window.begin());
    std::copy(std::begin(header.world), std::end(header.world), m.world_degrees.begin());
    std::copy(std::begin(header.camera), std::end(header.camera), m.camera_degrees.begin());
    std::copy(std::begin(header.camera_position), std::end(header.camera_position), m.camera_position.begin());
    for (std::size_t i = 0; i < std::size_t{m.frames} * header.node_count; ++i) {
        const std::size_t at = header.animation_offset + placement_bytes * i;
        NodePlacement p;
        for (std::size_t k = 0; k < 3; ++k) {
            p.position[k] = r.s32(at + 4 * k);
            p.degrees[k] = r.s16(at + 12 + 2 * k);
        }
        m.animation.push_back(p);
    }
    m.image.assign(file.begin() + header.image_offset, file.begin() + header.image_offset + header.image_file_bytes);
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
    check_header(file, texture_magic, small_header_bytes);
    // Alone, the file takes the pages it says.
    AssetModel model{};
    model.ems_pages = Reader(file).u16(12);
    refuse_unless(asset_check_textures(file.data(), file_size_of(file), &model));
    return TextureAsset{std::vector<std::uint8_t>(file.begin() + small_header_bytes, file.end())};
}

void check_textures_of(std::span<const std::uint8_t> textures, const ModelAsset& model) {
    check_header(textures, texture_magic, small_header_bytes);
    AssetModel header{};
    header.ems_pages = model.ems_pages;
    refuse_unless(asset_check_textures(textures.data(), file_size_of(textures), &header));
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
    check_header(file, palette_magic, small_header_bytes);
    refuse_unless(asset_check_palette(file.data(), file_size_of(file)));
    refuse_unless(asset_check_levels(file.data() + small_header_bytes));
    const Reader r(file);
    PaletteAsset p;
    for (std::size_t i = 0; i < palette_entries; ++i) {
        const std::size_t at = small_header_bytes + palette_entry_bytes * i;
        p.entries[i] = PaletteEntry{r.u8(at), r.u8(at + 1), r.u8(at + 2)};
    }
    return p;
}

}  // namespace lumo3d::tools::scene
