#pragma once
// The entries of the host folders behind a DOS drive: which host name a DOS name stands for
// (pc98/dos/dos_name.hpp), and opening one so that nothing but a regular file is ever opened.
//
// A DOS name is looked up as its own host name first, then among the DOS names of the folder's
// entries, which are listed once and kept while the folder's modification time stays the same:
// a program that opens missing names in a folder of many files does not list it at every call.
// A listing made within a moment of the folder's last change may miss another change in the
// same tick of the host's clock, so it is made again at the next miss, until one is made
// later. The machine's own new files go into the kept listing as they are made (another
// program's change in the very tick of one of them can go unseen until the folder changes
// again). Symbolic links are never entries.
//
// Opening looks first: the entry is opened as a path only (O_PATH, not following a link), and
// only a regular file is then opened for reading or writing through that path descriptor, so a
// FIFO, a device node or a socket planted in the folder is never opened. A file with more than
// one hard link is not opened for writing: another of its names may lie outside the folder.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "pc98/host_file.hpp"

namespace lumo3d::pc98 {

class HostEntries {
public:
    // The host name in `folder` (a descriptor) that the upper-case DOS name `dos_name` stands
    // for, if any.
    std::optional<std::string> find(int folder, const std::string& dos_name);
    // An entry made by this machine: known at once, without listing the folder again.
    void added(int folder, const std::string& dos_name, const std::string& host_name);

private:
    struct Index {
        struct timespec modified {};                         // the folder's, when it was listed
        bool settled = false;                                // listed long enough after that to have seen every change
        std::unordered_map<std::string, std::string> names;  // DOS name: host name
    };
    Index* index_of(int folder);

    // A few folders' indexes, by device and inode; all are dropped when more are wanted.
    static constexpr std::size_t most_indexes = 64;
    std::map<std::pair<dev_t, ino_t>, Index> m_indexes;
    // The modification time each folder had after the machine's own last change of it.
    std::map<std::pair<dev_t, ino_t>, struct timespec> m_own_changes;
};

enum class WriteAccess : std::uint8_t { no, yes };

struct OpenedFile {
    std::uint16_t error = 0;  // a DOS error code, or 0
    int descriptor = -1;
};

// The regular file `host_name` of `folder` opened with `flags` (O_RDONLY, O_WRONLY or O_RDWR):
// "file not found" for a name that is not there or is a symbolic link, "access denied" for
// anything but a regular file and, when `write` is yes, for a file with other hard links.
OpenedFile open_regular_file(int folder, const std::string& host_name, int flags, WriteAccess write);

// The regular file of the host folder `folder` that the upper-case DOS name `dos_name` stands
// for, read as read_host_file reads (at most `limit` bytes kept); nullopt when there is none.
std::optional<HostFileBytes> read_regular_file(const std::filesystem::path& folder, const std::string& dos_name,
                                               std::size_t limit);

}  // namespace lumo3d::pc98
