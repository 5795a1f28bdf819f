#pragma once
// The machine's one disk drive, A:, whose root is a folder of the host and which reaches
// nothing outside it. A DOS path ("A:\ASSETS\MODEL.L3M", "model.l3m", "SUB\..\X") is taken
// apart into DOS names first (pc98/dos/dos_name.hpp), "." and ".." resolved among those names
// (".." at the root is "path not found"), and only then walked on the host from a descriptor of
// the root, one component at a time with openat and O_NOFOLLOW: no name, no ".." and no
// symbolic link can lead out of the folder, and nothing is resolved by the host's path lookup.
//
// What the drive promises: a program reads and writes only regular files inside the folder,
// and writes only to files whose one link is there; it makes files and makes them longer only
// within the drive's free space; nothing else of the host is opened.
//
// Choices where DOS and the host differ:
// - Names are looked up without regard to case (a host file "model.l3m" is MODEL.L3M); a
//   file the program creates gets the upper-case name. A host name that is no DOS name, or
//   that is a symbolic link, is not on the drive at all.
// - Anything but a regular file (a folder, a FIFO, a device node, a socket) is "access denied",
//   and so is opening for writing a file that has other hard links.
// - The drive has a free space, 32 MB unless the machine is given another: writes that make
//   files longer take from it, cuts give it back, and a write that does not fit writes what
//   does, as DOS does on a full disk (AX less than CX). No file grows past 4 GB - 1 bytes, so
//   every position in it is one a DOS seek can give. INT 21h 36h reports the space in clusters
//   of 4 KB (4 sectors of 1024 bytes).
// - Another drive letter is "path not found".

#include <cstdint>
#include <filesystem>
#include <string>

#include "pc98/dos/dos_name.hpp"
#include "pc98/dos/host_entries.hpp"

namespace lumo3d::pc98 {

enum class FileAccess : std::uint8_t { read = 0, write = 1, read_write = 2 };

// An open host file, or a DOS error code.
struct DriveResult {
    std::uint16_t error = 0;
    int descriptor = -1;
};

class DosDrive {
public:
    // Half of a 40 MB hard disk of the time, a usual PC-9801's.
    static constexpr std::uint64_t default_free_bytes = std::uint64_t{32} << 20;
    // The longest file: its length is the largest position a DOS seek gives.
    static constexpr std::uint64_t largest_file = 0xFFFFFFFF;

    // Throws std::system_error when the folder cannot be opened.
    explicit DosDrive(const std::filesystem::path& folder, std::uint64_t free_bytes = default_free_bytes);
    ~DosDrive();
    DosDrive(const DosDrive&) = delete;
    DosDrive& operator=(const DosDrive&) = delete;

    // An existing regular file.
    DriveResult open(const DosPath& path, FileAccess access);
    // A new file, or an existing one cut to length 0; open for reading and writing.
    DriveResult create(const DosPath& path);
    // 0 when the folders of `path` are on the drive, else "path not found".
    std::uint16_t find_folders(const DosPath& path);

    // The free space: what files may still grow by.
    std::uint64_t free_bytes() const { return m_free; }
    // The space the drive started with, or more where files were cut since.
    std::uint64_t capacity() const { return m_capacity; }
    // A file's length went from `from` to `to` bytes: the free space follows (DosFiles makes a
    // file longer only by what is free).
    void resized(std::uint64_t from, std::uint64_t to);

private:
    struct Folder {
        std::uint16_t error = 0;
        int descriptor = -1;
    };
    // The folder that holds the last name of `path`, opened.
    Folder walk(const DosPath& path);

    int m_root = -1;
    HostEntries m_entries;
    std::uint64_t m_free;
    std::uint64_t m_capacity;
};

}  // namespace lumo3d::pc98
