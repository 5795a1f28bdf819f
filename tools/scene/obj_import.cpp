#include "tools/scene/obj_import.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <tiny_obj_loader.h>

#include "tools/input_file.hpp"
#include "tools/printable_text.hpp"
#include "tools/scene/obj_text.hpp"

namespace lumo3d::tools::scene {

namespace {

constexpr InputKind obj_input{"OBJ file", obj_file_limit, InputSource::regular_file};
constexpr InputKind library_input{"material library", material_library_limit, InputSource::regular_file};

std::string in_quotes(std::string_view text) {
    return "'" + printable_excerpt(text, 80) + "'";
}

bool is_there(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Where a file named in `folder`'s OBJ or MTL file is: as written, then by its file name alone
// beside the naming file. None when neither is there; the first place looked at is `looked_for`.
std::optional<std::filesystem::path> find_named_file(const std::string& written, const std::filesystem::path& folder) {
    std::string path = written;
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::filesystem::path as_written = folder / path;
    if (is_there(as_written)) {
        return as_written;
    }
    const std::filesystem::path beside = folder / std::filesystem::path(path).filename();
    if (!std::filesystem::path(path).filename().empty() && is_there(beside)) {
        return beside;
    }
    return std::nullopt;
}

// "there is no such file beside m.obj", or "(nor 'rock.png' beside m.mtl)" for a name with a
// folder: where a named file was looked for.
std::string not_there(const std::string& written, const std::filesystem::path& naming_file) {
    std::string path = written;
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string name = std::filesystem::path(path).filename().string();
    const std::string beside = " beside " + printable(naming_file.filename().string());
    if (name == written) {
        return "there is no such file" + beside;
    }
    return "there is no such file (nor " + in_quotes(name) + beside + ")";
}

// The lines of an MTL file that name a material's texture, by material.
std::map<std::string, ObjStatement> texture_lines(std::string_view text) {
    std::map<std::string, ObjStatement> lines;
    std::string material;
    const auto trimmed = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
            s.remove_prefix(1);
        }
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
            s.remove_suffix(1);
        }
        return s;
    };
    for_each_line(text, [&](std::string_view line, int line_number) {
        const std::string_view content = trimmed(line);
        if (content.starts_with("newmtl") && content.size() > 6 && (content[6] == ' ' || content[6] == '\t')) {
            material = std::string(trimmed(content.substr(6)));
        } else if (content.starts_with("map_Kd") && content.size() > 6 && (content[6] == ' ' || content[6] == '\t')) {
            const std::string_view argument = trimmed(content.substr(6));
            const int column = static_cast<int>(argument.data() - line.data()) + 1;
            lines.emplace(material, ObjStatement{std::string(argument), line_number, column});
        }
    });
    return lines;
}

struct MaterialProblem {
    SourcePlace place;
    std::string message;
};

// The material libraries an OBJ file names, read as the tool finds them, and what could not be.
class MaterialLibraries {
public:
    MaterialLibraries(const std::filesystem::path& obj, const ObjText& text, MissingMaterials missing, Mesh& mesh)
        : m_obj(obj.string()), m_folder(obj.parent_path()), m_missing(missing), m_mesh(mesh) {
        for (const ObjStatement& library : text.libraries) {
            read_library(library);
        }
    }

    // The material a usemtl names, as an index into the materials read, or -1.
    int material_of(const ObjStatement& used) {
        if (used.text.empty()) {
            return -1;
        }
        const auto found = m_index.find(used.text);
        if (found != m_index.end()) {
            // A texture that is not there matters to the faces that use its material.
            const auto missing = m_missing_textures.find(found->second);
            if (missing != m_missing_textures.end()) {
                const MaterialProblem told = missing->second;
                m_missing_textures.erase(missing);
                problem(told.place, told.message);
            }
            return found->second;
        }
        // A library that could not be read has been told of already; its materials go with it.
        if (m_unread_libraries == 0 && m_unknown_told.insert(used.text).second) {
            std::string defined = m_library_names.empty() ? "the file names no material library"
                                                          : "its material libraries are " + m_library_names;
            problem(SourcePlace{m_obj, used.line, used.column},
                    "material " + in_quotes(used.text) + " is defined in no material library (" + defined + ")");
        }
        return -1;
    }

    const std::vector<tinyobj::material_t>& materials() const { return m_materials; }
    const std::vector<std::filesystem::path>& textures() const { return m_textures; }

    void problem(const SourcePlace& place, const std::string& message) {
        if (m_missing == MissingMaterials::are_errors) {
            throw SceneError(place, message + "; give the model a 'colour' or 'texture' in the scene to do without it");
        }
        m_mesh.warnings.push_back(SceneError(place, message + ": the scene's colour or texture stands in").what());
    }

private:
    void read_library(const ObjStatement& library) {
        const SourcePlace place{m_obj, library.line, library.column};
        // A name with spaces is one file (as some exporters write it), else several.
        std::vector<std::string> names{library.text};
        std::optional<std::filesystem::path> file = find_named_file(library.text, m_folder);
        if (!file) {
            std::istringstream words(library.text);
            names.clear();
            for (std::string word; words >> word;) {
                names.push_back(word);
            }
        }
        for (const std::string& name : names) {
            m_library_names += (m_library_names.empty() ? "" : ", ") + in_quotes(name);
            if (!file) {
                file = find_named_file(name, m_folder);
            }
            if (!file) {
                ++m_unread_libraries;
                problem(place, "cannot read the material library " + in_quotes(name) + ": " + not_there(name, m_obj));
                continue;
            }
            std::string text;
            try {
                text = read_input_file(*file, library_input);
            } catch (const InputFileError& error) {
                ++m_unread_libraries;
                problem(place, printable(file->string()) + ": " + error.what());
                file.reset();
                continue;
            }
            if (text.find('\0') != std::string::npos) {
                ++m_unread_libraries;
                problem(place, printable(file->string()) + ": not a material library: it holds binary data");
                file.reset();
                continue;
            }
            add_materials(*file, text);
            file.reset();
        }
    }

    void add_materials(const std::filesystem::path& file, const std::string& text) {
        std::istringstream in(text);
        std::map<std::string, int> names;
        std::vector<tinyobj::material_t> read;
        std::string warnings, errors;
        tinyobj::LoadMtl(&names, &read, &in, &warnings, &errors);
        const std::map<std::string, ObjStatement> textures = texture_lines(text);
        for (tinyobj::material_t& m : read) {
            // The first library to define a name is the one its materials come from.
            const int index = static_cast<int>(m_materials.size());
            if (!m_index.emplace(m.name, index).second) {
                continue;
            }
            std::filesystem::path texture;
            if (!m.diffuse_texname.empty()) {
                const std::optional<std::filesystem::path> found =
                    find_named_file(m.diffuse_texname, file.parent_path());
                if (found) {
                    texture = *found;
                } else {
                    const auto line = textures.find(m.name);
                    const ObjStatement at = line != textures.end() ? line->second : ObjStatement{};
                    m_missing_textures[index] =
                        MaterialProblem{SourcePlace{file.string(), at.line, at.column},
                                        "cannot read the texture " + in_quotes(m.diffuse_texname) + " of material " +
                                            in_quotes(m.name) + ": " + not_there(m.diffuse_texname, file)};
                }
            }
            m_materials.push_back(std::move(m));
            m_textures.push_back(texture);
        }
    }

    std::string m_obj;
    std::filesystem::path m_folder;
    MissingMaterials m_missing;
    Mesh& m_mesh;
    std::vector<tinyobj::material_t> m_materials;
    std::vector<std::filesystem::path> m_textures;  // empty: none
    std::map<std::string, int> m_index;
    std::map<int, MaterialProblem> m_missing_textures;  // by material, until a face uses it
    std::string m_library_names;
    int m_unread_libraries = 0;
    std::set<std::string> m_unknown_told;
};

// Hands the OBJ library one material for each name the file's usemtl lines give, under its
// number ("#3"): the library then tells each face's name by number.
class NumberedMaterials : public tinyobj::MaterialReader {
public:
    explicit NumberedMaterials(std::size_t count) : m_count(count) {}
    bool operator()(const std::string&, std::vector<tinyobj::material_t>* materials, std::map<std::string, int>* names,
                    std::string*, std::string*) override {
        for (; m_given < m_count; ++m_given) {
            tinyobj::material_t m;
            m.name = "#" + std::to_string(m_given);
            names->emplace(m.name, static_cast<int>(materials->size()));
            materials->push_back(std::move(m));
        }
        return true;
    }

private:
    std::size_t m_count;
    std::size_t m_given = 0;
};

// Statements read and not drawn, one warning for each kind.
void warn_of_ignored(const ObjText& text, const std::string& file, Mesh& mesh) {
    static const std::map<std::string, std::string> why{
        {"l", "lines are not drawn, only faces"},
        {"p", "points are not drawn, only faces"},
        {"usemap", "texture maps come from the materials' map_Kd or the scene's 'texture'"},
        {"maplib", "texture maps come from the materials' map_Kd or the scene's 'texture'"},
        {"curv", "free-form curves and surfaces are not drawn, only faces"},
        {"colours", "faces take their material's colour"},
    };
    for (const auto& [kind, ignored] : text.ignored) {
        const std::string what = kind == "colours" ? "vertex colours" : "'" + ignored.keyword + "'";
        mesh.warnings.push_back(
            SceneError(SourcePlace{file, ignored.first_line, 0}, what + " ignored (" + std::to_string(ignored.count) +
                                                                     (ignored.count == 1 ? " line" : " lines") +
                                                                     ", the first here): " + why.at(kind))
                .what());
    }
}

}  // namespace

void check_obj_text(std::string_view text, const std::string& file) {
    read_obj_text(text, file);
}

Mesh read_obj_file(const std::filesystem::path& file, MissingMaterials missing) {
    const std::string name = file.string();
    ObjText text = [&] {
        try {
            return read_obj_text(read_input_file(file, obj_input), name);
        } catch (const InputFileError& error) {
            throw SceneError(SourcePlace{name}, error.what());
        }
    }();
    Mesh mesh;
    warn_of_ignored(text, name, mesh);
    MaterialLibraries libraries(file, text, missing, mesh);
    std::vector<int> used;
    for (const ObjStatement& u : text.materials_used) {
        used.push_back(libraries.material_of(u));
    }

    NumberedMaterials reader(used.size());
    // The library takes its materials at an mtllib line: one before all others, before any usemtl.
    text.library_text.insert(0, "mtllib #\n");
    std::istringstream in(std::move(text.library_text));
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warnings, errors;
    // The lines are checked: the library's own words would only repeat, less clearly, what the
    // check says, so they are not shown.
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warnings, &errors, &in, &reader, false, false)) {
        throw SceneError(SourcePlace{name}, "cannot be read as an OBJ file");
    }
    for (std::size_t i = 0; i + 2 < attrib.vertices.size(); i += 3) {
        mesh.positions.push_back(Point3{attrib.vertices[i], attrib.vertices[i + 1], attrib.vertices[i + 2]});
    }
    for (std::size_t i = 0; i < libraries.materials().size(); ++i) {
        const tinyobj::material_t& m = libraries.materials()[i];
        MeshMaterial material;
        material.name = m.name;
        const auto level = [](double v) {
            return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        material.colour = Colour{level(m.diffuse[0]), level(m.diffuse[1]), level(m.diffuse[2])};
        if (!libraries.textures()[i].empty()) {
            material.texture = libraries.textures()[i];
        }
        mesh.materials.push_back(material);
    }
    const int default_material = static_cast<int>(mesh.materials.size());
    MeshMaterial none;
    none.name = "(none)";
    mesh.materials.push_back(none);
    // The library's material numbers are those of "usemtl #N": N indexes `used`.
    const auto material_of = [&](int used_name) {
        if (used_name < 0 || static_cast<std::size_t>(used_name) >= used.size()) {
            return default_material;
        }
        const int material = used[static_cast<std::size_t>(used_name)];
        return material >= 0 && material < default_material ? material : default_material;
    };
    for (const tinyobj::shape_t& shape : shapes) {
        std::size_t corner = 0;
        for (std::size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
            MeshFace face;
            face.material = material_of(f < shape.mesh.material_ids.size() ? shape.mesh.material_ids[f] : -1);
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
