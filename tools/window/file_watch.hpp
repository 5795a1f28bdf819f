#pragma once
// Tells when files a window shows have changed: each file's modification time and size, looked
// at when asked (a window asks a few times a second). A change counts once the files have stood
// still since the last look, so that a file an editor is still writing is not read half-way.
// A file that goes away, or comes back, is a change too.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace lumo3d::tools::window {

class FileWatch {
public:
    FileWatch() = default;
    explicit FileWatch(std::vector<std::filesystem::path> files);

    // True once after the files changed and then stood still for one look.
    bool changed();

private:
    struct Stamp {
        bool exists = false;
        std::filesystem::file_time_type time{};
        std::uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    std::vector<Stamp> look() const;

    std::vector<std::filesystem::path> m_files;
    std::vector<Stamp> m_seen;                    // what was loaded
    std::optional<std::vector<Stamp>> m_pending;  // a change, not yet settled
};

}  // namespace lumo3d::tools::window
