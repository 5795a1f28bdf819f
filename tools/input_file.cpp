#include "tools/input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lumo3d::tools {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

const char* kind_of_node(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

bool acceptable(mode_t mode, InputSource source) {
    if (S_ISREG(mode)) {
        return true;
    }
    return source == InputSource::any_stream && (S_ISFIFO(mode) || S_ISCHR(mode));
}

[[noreturn]] void fail(const InputKind& kind, const std::string& why) {
    throw InputFileError("cannot read the " + std::string(kind.name) + ": " + why);
}

[[noreturn]] void refuse_node(const InputKind& kind, mode_t mode) {
    if (S_ISDIR(mode)) {
        fail(kind, "it is a folder");
    }
    fail(kind, std::string("it is ") + kind_of_node(mode) + ", not a file");
}

}  // namespace

std::string byte_limit_text(std::size_t bytes) {
    std::string text = std::to_string(bytes) + " bytes";
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) {
        text += " (" + std::to_string(bytes / (1024 * 1024)) + " MB)";
    }
    return text;
}

std::string read_input_file(const std::filesystem::path& file, const InputKind& kind) {
    // Looked at before it is opened, so that no device or FIFO a scene names is ever opened.
    struct stat before {};
    if (::stat(file.c_str(), &before) != 0) {
        fail(kind, std::strerror(errno));
    }
    if (!acceptable(before.st_mode, kind.source)) {
        refuse_node(kind, before.st_mode);
    }
    // A regular file opens without waiting even if a FIFO has taken its place since; a FIFO the
    // caller accepts waits for its writer, as `cat` would (a signal ends the wait).
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (S_ISREG(before.st_mode) ? O_NONBLOCK : 0);
    int fd = -1;
    do {
        fd = ::open(file.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail(kind, std::strerror(errno));
    }
    const FileDescriptor descriptor(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        fail(kind, std::strerror(errno));
    }
    if (!acceptable(opened.st_mode, kind.source) ||
        (S_ISREG(before.st_mode) &&
         (!S_ISREG(opened.st_mode) || (opened.st_ino != before.st_ino || opened.st_dev != before.st_dev)))) {
        refuse_node(kind, opened.st_mode);
    }
    if (S_ISREG(opened.st_mode)) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (static_cast<std::uint64_t>(opened.st_size) > kind.limit) {
            fail(kind, "it holds " + std::to_string(opened.st_size) + " bytes, more than the " +
                           byte_limit_text(kind.limit) + " it may have");
        }
    }
    constexpr std::size_t chunk = 64 * 1024;
    std::string bytes;
    while (bytes.size() <= kind.limit) {
        const std::size_t had = bytes.size();
        const std::size_t want = std::min(chunk, kind.limit + 1 - had);
        bytes.resize(had + want);
        const ssize_t got = ::read(fd, bytes.data() + had, want);
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(had);
                continue;
            }
            fail(kind, std::strerror(errno));
        }
        bytes.resize(had + static_cast<std::size_t>(got));
        if (got == 0) {
            return bytes;
        }
    }
    fail(kind, "it holds more than the " + byte_limit_text(kind.limit) + " it may have");
}

}  // namespace lumo3d::tools
