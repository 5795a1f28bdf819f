#include "tools/scene/obj_import.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <tiny_obj_loader.h>

namespace lumo3d::tools::scene {

namespace {

struct Word {
    std::string_view text;
    int column = 0;  // 1-based
};

std::vector<Word> words_of(std::string_view line) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            ++i;
        }
        if (i > start) {
            words.push_back(Word{line.substr(start, i - start), static_cast<int>(start) + 1});
        }
    }
    return words;
}

// A finite decimal number as from_chars reads one: an optional minus, digits with at most one
// point (at least one digit), an optional exponent; no plus sign, no "inf" or "nan", no hex. Not
// from_chars itself: the web build's C++ library has none for floating point.
bool is_number(std::string_view text) {
    const auto digits = [&text](std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        return end - at;
    };
    std::size_t i = text.starts_with('-') ? 1 : 0;
    std::size_t mantissa = digits(i);
    i += mantissa;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = digits(i + 1);
        mantissa += fraction;
        i += 1 + fraction;
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const std::size_t sign = i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') ? 1 : 0;
        const std::size_t exponent = digits(i + 1 + sign);
        if (exponent == 0) {
            return false;
        }
        i += 1 + sign + exponent;
    }
    if (i != text.size()) {
        return false;
    }
    const std::string copy(text);
    return std::isfinite(std::strtod(copy.c_str(), nullptr));
}

// One index of a face corner (v, v/vt, v//vn or v/vt/vn): 1-based, or negative from the end.
bool index_fits(std::string_view text, long count, bool may_be_empty) {
    if (text.empty()) {
        return may_be_empty;
    }
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0) {
        return false;
    }
    return value > 0 ? value <= count : -value <= count;
}

}  // namespace

void check_obj_text(std::string_view text, const std::string& file) {
    static const std::set<std::string_view> ignored{
        "o",    "g",    "s",   "mtllib", "usemtl", "l",        "p",        "vp",  "cstype",     "deg",      "curv",
        "surf", "parm", "end", "mg",     "bevel",  "c_interp", "d_interp", "lod", "shadow_obj", "trace_obj"};
    long positions = 0, texcoords = 0, normals = 0;
    int line_number = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++line_number;
        const std::vector<Word> words = words_of(line.substr(0, line.find('#')));
        if (words.empty()) {
            continue;
        }
        const auto fail = [&](const Word& word, const std::string& message) {
            throw SceneError(SourcePlace{file, line_number, word.column}, message);
        };
        const std::string_view keyword = words[0].text;
        if (keyword == "v" || keyword == "vn" || keyword == "vt") {
            const std::size_t least = keyword == "vt" ? 1 : 3;
            if (words.size() < least + 1) {
                fail(words[0],
                     std::string("'") + std::string(keyword) + "' needs " + std::to_string(least) + " numbers");
            }
            for (std::size_t i = 1; i < words.size(); ++i) {
                if (!is_number(words[i].text)) {
                    fail(words[i], "expected a number, not '" + std::string(words[i].text) + "'");
                }
            }
            (keyword == "v" ? positions : keyword == "vt" ? texcoords : normals) += 1;
        } else if (keyword == "f") {
            if (words.size() < 4) {
                fail(words[0], "a face needs at least three vertices");
            }
            for (std::size_t i = 1; i < words.size(); ++i) {
                const std::string_view corner = words[i].text;
                const std::size_t slash = corner.find('/');
                const std::size_t second = slash == std::string_view::npos ? slash : corner.find('/', slash + 1);
                const std::string_view v = corner.substr(0, slash);
                const std::string_view vt =
                    slash == std::string_view::npos ? std::string_view{} : corner.substr(slash + 1, second - slash - 1);
                const std::string_view vn =
                    second == std::string_view::npos ? std::string_view{} : corner.substr(second + 1);
                if (!index_fits(v, positions, false) || !index_fits(vt, texcoords, true) ||
                    !index_fits(vn, normals, true) || (second != std::string_view::npos && vn.empty())) {
                    fail(words[i], "face corner '" + std::string(corner) + "' names a vertex that is not there (" +
                                       std::to_string(positions) + " v, " + std::to_string(texcoords) + " vt, " +
                                       std::to_string(normals) + " vn so far)");
                }
            }
        } else if (!ignored.contains(keyword)) {
            fail(words[0], "unknown OBJ statement '" + std::string(keyword) + "'");
        }
    }
}

Mesh read_obj_file(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        throw SceneError(SourcePlace{name}, "is a folder, not an OBJ file");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw SceneError(SourcePlace{name}, "cannot read the OBJ file: " + std::string(std::strerror(errno)));
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check_obj_text(text, name);

    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.vertex_color = false;
    config.mtl_search_path = file.parent_path().string();
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(name, config)) {
        throw SceneError(SourcePlace{name}, "not a readable OBJ file: " + reader.Error());
    }
    // A material library that is missing is only a warning to the library; for a scene it is an
    // error, or every face would lose its texture unseen.
    if (reader.Warning().find("not found") != std::string::npos ||
        reader.Warning().find("Failed to load") != std::string::npos) {
        std::string warning = reader.Warning();
        while (!warning.empty() && (warning.back() == '\n' || warning.back() == '\r')) {
            warning.pop_back();
        }
        throw SceneError(SourcePlace{name}, warning);
    }
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    Mesh mesh;
    for (std::size_t i = 0; i + 2 < attrib.vertices.size(); i += 3) {
        mesh.positions.push_back(Point3{attrib.vertices[i], attrib.vertices[i + 1], attrib.vertices[i + 2]});
    }
    for (const tinyobj::material_t& m : reader.GetMaterials()) {
        MeshMaterial material;
        material.name = m.name;
        const auto level = [](double v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        material.colour = Colour{level(m.diffuse[0]), level(m.diffuse[1]), level(m.diffuse[2])};
        if (!m.diffuse_texname.empty()) {
            material.texture = file.parent_path() / m.diffuse_texname;
        }
        mesh.materials.push_back(material);
    }
    const int default_material = static_cast<int>(mesh.materials.size());
    MeshMaterial none;
    none.name = "(none)";
    mesh.materials.push_back(none);
    for (const tinyobj::shape_t& shape : reader.GetShapes()) {
        std::size_t corner = 0;
        for (std::size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
            MeshFace face;
            const int material = f < shape.mesh.material_ids.size() ? shape.mesh.material_ids[f] : -1;
            face.material = material >= 0 && material < default_material ? material : default_material;
            face.place = SourcePlace{name};
            bool all_texcoords = true;
            for (unsigned k = 0; k < shape.mesh.num_face_vertices[f]; ++k, ++corner) {
                const tinyobj::index_t index = shape.mesh.indices[corner];
                face.vertices.push_back(index.vertex_index);
                if (index.texcoord_index >= 0) {
                    const auto t = static_cast<std::size_t>(index.texcoord_index) * 2;
                    face.texcoords.push_back({attrib.texcoords[t], attrib.texcoords[t + 1]});
                } else {
                    all_texcoords = false;
                }
            }
            if (!all_texcoords) {
                face.texcoords.clear();
            }
            mesh.faces.push_back(std::move(face));
        }
    }
    if (mesh.faces.empty()) {
        throw SceneError(SourcePlace{name}, "the OBJ file has no faces");
    }
    return mesh;
}

}  // namespace lumo3d::tools::scene
