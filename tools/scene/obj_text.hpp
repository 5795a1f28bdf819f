#pragma once
// The lines of a Wavefront OBJ file, checked one by one before the OBJ library reads them (the
// keyword, the numbers, the vertex numbers of the faces), so that a malformed file is refused with
// its line and column. What the check finds is also what the library is given: the same lines
// with the statements it would misread rewritten (`f 1// 2// 3//` as `f 1 2 3`; the material
// materials by number), and those this tool does not draw left out.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumo3d::tools::scene {

// A statement's argument and where it stands in the file.
struct ObjStatement {
    std::string text;  // the rest of the line after the keyword, trimmed
    int line = 0;
    int column = 0;  // of the text
};

// Statements of a kind that is read but not drawn, for one warning per kind.
struct IgnoredStatements {
    int count = 0;
    int first_line = 0;
    std::string keyword;
};

struct ObjText {
    // The lines for the OBJ library, as many as the file has: vertices, faces, and each `usemtl`
    // as "usemtl #N" (N: the index of its name in `materials_used`), for the caller to resolve;
    // the rest as empty lines.
    std::string library_text;
    std::vector<ObjStatement> libraries;       // mtllib
    std::vector<ObjStatement> materials_used;  // each name a usemtl gives, where it first stands
    // By what is lost: "l", "p", "usemap", "maplib", "curv" (free-form geometry), "colours".
    std::map<std::string, IgnoredStatements> ignored;
};

// Throws SceneError naming `file`, the line and the column; text quoted from the file is escaped.
ObjText read_obj_text(std::string_view text, const std::string& file);

// Calls each(line, number) for every line of an OBJ or MTL text, numbered from 1, without its
// '\n'; the last one even when empty.
template <typename Each>
void for_each_line(std::string_view text, Each each) {
    int number = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        each(text.substr(at, end - at), ++number);
        at = end + 1;
    }
}

}  // namespace lumo3d::tools::scene
