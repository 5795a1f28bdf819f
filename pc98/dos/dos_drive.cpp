#include "pc98/dos/dos_drive.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "pc98/dos/dos_errors.hpp"

namespace lumo3d::pc98 {

namespace {

constexpr std::size_t base_length = 8;
constexpr std::size_t extension_length = 3;
constexpr std::string_view allowed_punctuation = "!#$%&'()-@^_`{}~";
constexpr std::array<std::string_view, 12> device_names = {"CON",  "AUX",  "PRN",  "NUL",  "CLOCK$", "COM1",
                                                           "COM2", "COM3", "COM4", "LPT1", "LPT2",   "LPT3"};
constexpr int walk_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

bool name_character(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || allowed_punctuation.find(c) != std::string_view::npos;
}

// An 8.3 name: one to eight characters, then optionally a dot and up to three more.
bool is_8_3_name(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view base = name.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    return !base.empty() && base.size() <= base_length && extension.size() <= extension_length &&
           std::all_of(base.begin(), base.end(), name_character) &&
           std::all_of(extension.begin(), extension.end(), name_character) &&
           (dot == std::string_view::npos || extension.find('.') == std::string_view::npos);
}

bool is_device_name(std::string_view upper_name) {
    const std::string_view base = upper_name.substr(0, upper_name.find('.'));
    return std::find(device_names.begin(), device_names.end(), base) != device_names.end();
}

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

// The host name in folder `folder` whose upper-case form is `name`: the exact name first, else
// the first other spelling in the order the folder lists them. Symbolic links are not seen.
std::optional<std::string> find_entry(int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return S_ISLNK(st.st_mode) ? std::nullopt : std::optional<std::string>(name);
    }
    const int listing = ::openat(folder, ".", walk_flags);
    if (listing < 0) {
        return std::nullopt;
    }
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view host_name = entry->d_name;
        if (is_8_3_name(host_name) && upper(host_name) == name &&
            ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode)) {
            found = std::string(host_name);
            break;
        }
    }
    ::closedir(dir);
    return found;
}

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

DosPath parse_dos_path(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') {
        if (std::toupper(static_cast<unsigned char>(path[0])) != 'A') {
            return dos_error::path_not_found;
        }
        path.remove_prefix(2);
    }
    if (path.empty()) {
        return dos_error::file_not_found;
    }
    std::vector<std::string> parts;
    std::size_t start = path.front() == '\\' || path.front() == '/' ? 1 : 0;
    while (true) {
        const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
        const std::string_view part = path.substr(start, end - start);
        const bool last = end == path.size();
        const std::uint16_t refused = last ? dos_error::file_not_found : dos_error::path_not_found;
        if (part == ".") {
            if (last) {
                return dos_error::file_not_found;
            }
        } else if (part == "..") {
            if (parts.empty() || last) {
                return parts.empty() ? dos_error::path_not_found : dos_error::file_not_found;
            }
            parts.pop_back();
        } else if (!is_8_3_name(part)) {
            return refused;
        } else {
            parts.push_back(upper(part));
        }
        if (last) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

DosDrive::DosDrive(const std::filesystem::path& folder)
    : m_root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_root < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot open the folder " + folder.string());
    }
}

DosDrive::~DosDrive() {
    ::close(m_root);
}

DosDrive::Folder DosDrive::walk(std::string_view path) const {
    const DosPath parsed = parse_dos_path(path);
    if (const auto* error = std::get_if<std::uint16_t>(&parsed)) {
        return {*error, -1, {}};
    }
    const auto& parts = std::get<std::vector<std::string>>(parsed);
    if (is_device_name(parts.back())) {
        return {dos_error::access_denied, -1, {}};
    }
    Descriptor folder(::dup(m_root));
    if (folder.get() < 0) {
        return {dos_error::too_many_open_files, -1, {}};
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::optional<std::string> host_name = find_entry(folder.get(), parts[i]);
        if (!host_name) {
            return {dos_error::path_not_found, -1, {}};
        }
        const int next = ::openat(folder.get(), host_name->c_str(), walk_flags);
        if (next < 0) {
            return {dos_error_of(errno, dos_error::path_not_found), -1, {}};
        }
        folder.reset(next);
    }
    return {0, folder.release(), parts.back()};
}

DriveResult DosDrive::open(std::string_view path, FileAccess access) const {
    const Folder found = walk(path);
    if (found.error != 0) {
        return {found.error, -1};
    }
    const Descriptor folder(found.descriptor);
    const std::optional<std::string> host_name = find_entry(folder.get(), found.name);
    if (!host_name) {
        return {dos_error::file_not_found, -1};
    }
    // O_NONBLOCK: a FIFO put in the folder must not hang the machine before fstat refuses it.
    Descriptor file(::openat(folder.get(), host_name->c_str(),
                             open_flags(access) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        return {dos_error_of(errno, dos_error::file_not_found), -1};
    }
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return {dos_error::access_denied, -1};
    }
    ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    return {0, file.release()};
}

DriveResult DosDrive::create(std::string_view path) const {
    const Folder found = walk(path);
    if (found.error != 0) {
        return {found.error, -1};
    }
    const Descriptor folder(found.descriptor);
    if (const std::optional<std::string> existing = find_entry(folder.get(), found.name)) {
        const DriveResult opened = open(path, FileAccess::read_write);
        if (opened.error == 0 && ::ftruncate(opened.descriptor, 0) != 0) {
            ::close(opened.descriptor);
            return {dos_error::access_denied, -1};
        }
        return opened;
    }
    // O_EXCL: a name that appeared since, a dangling link among them, is never followed.
    const int file =
        ::openat(folder.get(), found.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (file < 0) {
        return {dos_error_of(errno, dos_error::path_not_found), -1};
    }
    return {0, file};
}

}  // namespace lumo3d::pc98
