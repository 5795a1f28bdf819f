#include "tools/atomic_output.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace lumo3d::tools {

void check_output_folder(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::runtime_error("cannot write " + target.string() + ": the folder " + folder.string() +
                                 " does not exist");
    }
    if (std::filesystem::is_directory(target, error)) {
        throw std::runtime_error("cannot write " + target.string() + ": it is a folder");
    }
}

AtomicOutput::AtomicOutput(const std::filesystem::path& target) : m_target(target) {
    check_output_folder(target);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::string pattern = (folder / (std::string(".") + target.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write " + target.string() + ": " + std::strerror(errno));
    }
    // mkstemp makes the file for its owner alone; a picture gets the mode any new file gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, static_cast<mode_t>(0666 & ~mask));
    close(fd);
    m_temporary = name.data();
}

AtomicOutput::AtomicOutput(AtomicOutput&& other) noexcept
    : m_target(std::move(other.m_target)), m_temporary(std::move(other.m_temporary)), m_done(other.m_done) {
    other.m_done = true;
}

AtomicOutput::~AtomicOutput() {
    if (!m_done) {
        std::error_code error;
        std::filesystem::remove(m_temporary, error);
    }
}

void AtomicOutput::commit() {
    std::error_code error;
    std::filesystem::rename(m_temporary, m_target, error);
    if (error) {
        throw std::runtime_error("cannot write " + m_target.string() + ": " + error.message());
    }
    m_done = true;
}

}  // namespace lumo3d::tools
