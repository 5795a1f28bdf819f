/*
 * Compares fresh stamps of the watched files with those last accepted, and reports a difference
 * only when two looks in a row agree on it.
 */
#include "tools/window/file_watch.hpp"

#include <system_error>
#include <utility>

namespace lumo3d::tools::window {

FileWatch::FileWatch(std::vector<std::filesystem::path> files) : m_files(std::move(files)), m_seen(look()) {}

std::vector<FileWatch::Stamp> FileWatch::look() const {
    std::vector<Stamp> stamps;
    for (const std::filesystem::path& file : m_files) {
        Stamp s;
        std::error_code error;
        s.time = std::filesystem::last_write_time(file, error);
        if (!error) {
            s.size = std::filesystem::file_size(file, error);
            s.exists = !error;
        }
        // A file that vanishes between the two queries would keep its time; clearing it makes all
        // absent files equal.
        if (!s.exists) {
            s = Stamp{};
        }
        stamps.push_back(s);
    }
    return stamps;
}

bool FileWatch::changed() {
    std::vector<Stamp> now = look();
    if (now == m_seen) {
        m_pending.reset();
        return false;
    }
    if (m_pending && *m_pending == now) {
        m_seen = std::move(now);
        m_pending.reset();
        return true;
    }
    // Each further difference restarts the wait.
    m_pending = std::move(now);
    return false;
}

}  // namespace lumo3d::tools::window
