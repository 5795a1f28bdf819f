#include "pc98/dos/dos_drive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "pc98/dos/dos_errors.hpp"

namespace lumo3d::pc98 {

namespace {

constexpr int walk_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

int open_flags(FileAccess access) {
    switch (access) {
        case FileAccess::read:
            return O_RDONLY;
        case FileAccess::write:
            return O_WRONLY;
        case FileAccess::read_write:
            break;
    }
    return O_RDWR;
}

std::uint16_t dos_error_of(int host_error, std::uint16_t missing) {
    return host_error == ENOENT || host_error == ENOTDIR || host_error == ELOOP ? missing : dos_error::access_denied;
}

}  // namespace

DosDrive::DosDrive(const std::filesystem::path& folder, std::uint64_t free_bytes)
    : m_root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), m_free(free_bytes), m_capacity(free_bytes) {
    if (m_root < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open the folder " + folder.string());
    }
}

DosDrive::~DosDrive() {
    ::close(m_root);
}

void DosDrive::resized(std::uint64_t from, std::uint64_t to) {
    if (to > from) {
        m_free -= std::min(m_free, to - from);
    } else {
        m_free += from - to;
        m_capacity = std::max(m_capacity, m_free);
    }
}

DosDrive::Folder DosDrive::walk(const DosPath& path) {
    Descriptor folder(::dup(m_root));
    if (folder.get() < 0) {
        return {dos_error::too_many_open_files, -1};
    }
    for (const std::string& name : path.folders) {
        const std::optional<std::string> host_name = m_entries.find(folder.get(), name);
        if (!host_name) {
            return {dos_error::path_not_found, -1};
        }
        const int next = ::openat(folder.get(), host_name->c_str(), walk_flags);
        if (next < 0) {
            return {dos_error_of(errno, dos_error::path_not_found), -1};
        }
        folder.reset(next);
    }
    return {0, folder.release()};
}

std::uint16_t DosDrive::find_folders(const DosPath& path) {
    const Folder found = walk(path);
    if (found.descriptor >= 0) {
        ::close(found.descriptor);
    }
    return found.error;
}

DriveResult DosDrive::open(const DosPath& path, FileAccess access) {
    const Folder found = walk(path);
    if (found.error != 0) {
        return {found.error, -1};
    }
    const Descriptor folder(found.descriptor);
    const std::optional<std::string> host_name = m_entries.find(folder.get(), path.name);
    if (!host_name) {
        return {dos_error::file_not_found, -1};
    }
    const OpenedFile file = open_regular_file(folder.get(), *host_name, open_flags(access),
                                              access == FileAccess::read ? WriteAccess::no : WriteAccess::yes);
    return {file.error, file.descriptor};
}

DriveResult DosDrive::create(const DosPath& path) {
    const Folder found = walk(path);
    if (found.error != 0) {
        return {found.error, -1};
    }
    const Descriptor folder(found.descriptor);
    if (const std::optional<std::string> existing = m_entries.find(folder.get(), path.name)) {
        const OpenedFile file = open_regular_file(folder.get(), *existing, O_RDWR, WriteAccess::yes);
        if (file.error != 0) {
            return {file.error, -1};
        }
        struct stat st {};
        if (::fstat(file.descriptor, &st) != 0 || ::ftruncate(file.descriptor, 0) != 0) {
            ::close(file.descriptor);
            return {dos_error::access_denied, -1};
        }
        resized(static_cast<std::uint64_t>(st.st_size), 0);
        return {0, file.descriptor};
    }
    const std::optional<std::string> host_name = host_name_of(path.name);
    if (!host_name) {
        return {dos_error::access_denied, -1};
    }
    // O_EXCL: a name that appeared since, a dangling link among them, is never followed.
    const int file =
        ::openat(folder.get(), host_name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (file < 0) {
        return {dos_error_of(errno, dos_error::path_not_found), -1};
    }
    m_entries.added(folder.get(), path.name, *host_name);
    return {0, file};
}

}  // namespace lumo3d::pc98
