#pragma once
// The one kind of error a scene file, its models and its textures give: a message that names the
// file and, where there is one, the line and column ("room.toml:12:5: ..."), as compilers do.

#include <stdexcept>
#include <string>

namespace lumo3d::tools::scene {

struct SourcePlace {
    std::string file;
    int line = 0;  // 0 = the file as a whole
    int column = 0;
};

class SceneError : public std::runtime_error {
public:
    SceneError(const SourcePlace& place, const std::string& message)
        : std::runtime_error(where(place) + message), m_place(place) {}
    explicit SceneError(const std::string& message) : std::runtime_error(message) {}

    const SourcePlace& place() const { return m_place; }

private:
    static std::string where(const SourcePlace& place) {
        if (place.file.empty()) {
            return "";
        }
        std::string text = place.file + ":";
        if (place.line > 0) {
            text += std::to_string(place.line) + ":";
            if (place.column > 0) {
                text += std::to_string(place.column) + ":";
            }
        }
        return text + " ";
    }

    SourcePlace m_place;
};

}  // namespace lumo3d::tools::scene
