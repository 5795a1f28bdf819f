#include "pc98/dos/host_entries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <variant>

#include "pc98/dos/dos_errors.hpp"
#include "pc98/dos/dos_name.hpp"

namespace lumo3d::pc98 {

namespace {

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// How long after a change of a folder a listing of it surely comes in a later tick of the clock
// that stamps the change: many ticks of the coarsest clock a kernel keeps.
constexpr std::int64_t settling_nanoseconds = 100'000'000;

bool settled_since(const struct timespec& change) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t since =
        (std::int64_t{now.tv_sec} - change.tv_sec) * 1'000'000'000 + now.tv_nsec - change.tv_nsec;
    return since >= settling_nanoseconds;
}

bool is_link(int folder, const char* name, unsigned char type) {
    if (type != DT_UNKNOWN) {
        return type == DT_LNK;
    }
    struct stat st {};
    return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode);
}

class Closer {
public:
    explicit Closer(int fd) : m_fd(fd) {}
    ~Closer() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Closer(const Closer&) = delete;
    Closer& operator=(const Closer&) = delete;

private:
    int m_fd;
};

}  // namespace

HostEntries::Index* HostEntries::index_of(int folder) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) {
        return nullptr;
    }
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    if (const auto known = m_indexes.find(key); known != m_indexes.end()) {
        if (known->second.settled && same_time(known->second.modified, st.st_mtim)) {
            return &known->second;
        }
        m_indexes.erase(known);
    }
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return nullptr;
    }
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return nullptr;
    }
    if (m_indexes.size() >= most_indexes) {
        m_indexes.clear();
        m_own_changes.clear();
    }
    Index& index = m_indexes[key];
    index.modified = st.st_mtim;
    const auto own = m_own_changes.find(key);
    index.settled = settled_since(st.st_mtim) || (own != m_own_changes.end() && same_time(own->second, st.st_mtim));
    while (const dirent* entry = ::readdir(dir)) {
        if (const std::optional<std::string> name = dos_name_of(entry->d_name);
            name && !is_link(folder, entry->d_name, entry->d_type)) {
            index.names.try_emplace(*name, entry->d_name);  // the first spelling listed
        }
    }
    ::closedir(dir);
    return &index;
}

std::optional<std::string> HostEntries::find(int folder, const std::string& dos_name) {
    if (const std::optional<std::string> exact = host_name_of(dos_name)) {
        struct stat st {};
        if (::fstatat(folder, exact->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            return S_ISLNK(st.st_mode) ? std::nullopt : exact;
        }
    }
    const Index* index = index_of(folder);
    if (!index) {
        return std::nullopt;
    }
    const auto found = index->names.find(dos_name);
    return found == index->names.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void HostEntries::added(int folder, const std::string& dos_name, const std::string& host_name) {
    struct stat st {};
    if (::fstat(folder, &st) != 0) {
        return;
    }
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    m_own_changes[key] = st.st_mtim;
    const auto known = m_indexes.find(key);
    if (known != m_indexes.end()) {
        known->second.names.try_emplace(dos_name, host_name);
        known->second.modified = st.st_mtim;
    }
}

OpenedFile open_regular_file(int folder, const std::string& host_name, int flags, WriteAccess write) {
    const int path = ::openat(folder, host_name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (path < 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
        return {missing ? dos_error::file_not_found : dos_error::access_denied, -1};
    }
    const Closer close_path(path);
    struct stat seen {};
    if (::fstat(path, &seen) != 0) {
        return {dos_error::access_denied, -1};
    }
    if (S_ISLNK(seen.st_mode)) {
        return {dos_error::file_not_found, -1};
    }
    if (!S_ISREG(seen.st_mode) || (write == WriteAccess::yes && seen.st_nlink > 1)) {
        return {dos_error::access_denied, -1};
    }
    // The very file looked at, through its path descriptor.
    char through[32];
    std::snprintf(through, sizeof through, "/proc/self/fd/%d", path);
    int file = ::open(through, flags | O_NOCTTY | O_CLOEXEC);
    if (file < 0 && errno == ENOENT) {
        // Without /proc: the name again, and the file must be the one looked at. O_NONBLOCK,
        // so that a FIFO put there since does not hang the machine before it is refused.
        file = ::openat(folder, host_name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat opened {};
        if (file >= 0 &&
            (::fstat(file, &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino)) {
            ::close(file);
            return {dos_error::access_denied, -1};
        }
        if (file >= 0) {
            ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK);
        }
    }
    if (file < 0) {
        return {dos_error::access_denied, -1};
    }
    return {0, file};
}

std::optional<HostFileBytes> read_regular_file(const std::filesystem::path& folder, const std::string& dos_name,
                                               std::size_t limit) {
    const auto parsed = parse_dos_path(dos_name);
    const auto* path = std::get_if<DosPath>(&parsed);
    if (!path || !path->folders.empty() || path->device || path->name != dos_name) {
        return std::nullopt;
    }
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    const Closer close_folder(descriptor);
    HostEntries entries;
    const std::optional<std::string> host_name = entries.find(descriptor, dos_name);
    if (!host_name) {
        return std::nullopt;
    }
    const OpenedFile file = open_regular_file(descriptor, *host_name, O_RDONLY, WriteAccess::no);
    if (file.error != 0) {
        return std::nullopt;
    }
    const Closer close_file(file.descriptor);
    return read_host_descriptor(file.descriptor, limit);
}

}  // namespace lumo3d::pc98
