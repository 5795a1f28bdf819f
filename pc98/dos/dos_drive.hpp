#pragma once
// The machine's one disk drive, A:, whose root is a folder of the host and which reaches
// nothing outside it. A DOS path ("A:\ASSETS\MODEL.L3M", "model.l3m", "SUB\..\X") is taken
// apart into 8.3 names first, "." and ".." resolved among those names (".." at the root is
// "path not found"), and only then walked on the host from a descriptor of the root, one
// component at a time with openat and O_NOFOLLOW: no name, no ".." and no symbolic link can
// lead out of the folder, and nothing is resolved by the host's path lookup.
//
// Choices where DOS and the host differ:
// - Names are looked up without regard to case (a host file "model.l3m" is MODEL.L3M); a
//   file the program creates gets the upper-case name. A host name that is no 8.3 name, or
//   that is a symbolic link, is not on the drive at all.
// - A name longer than 8.3, with wildcards or with characters DOS forbids is refused (file not
//   found; path not found for a folder) instead of being cut to 8.3 as DOS would.
// - The device names (CON, AUX, PRN, NUL, CLOCK$, COM1-4, LPT1-3, with any extension) are not
//   files of this drive; opening one is "access denied".
// - Another drive letter is "path not found".

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumo3d::pc98 {

// A DOS path taken apart: the upper-case 8.3 names from the root down, or a DOS error code.
using DosPath = std::variant<std::vector<std::string>, std::uint16_t>;
DosPath parse_dos_path(std::string_view path);

enum class FileAccess : std::uint8_t { read = 0, write = 1, read_write = 2 };

// An open host file, or a DOS error code.
struct DriveResult {
    std::uint16_t error = 0;
    int descriptor = -1;
};

class DosDrive {
public:
    // Throws std::system_error when the folder cannot be opened.
    explicit DosDrive(const std::filesystem::path& folder);
    ~DosDrive();
    DosDrive(const DosDrive&) = delete;
    DosDrive& operator=(const DosDrive&) = delete;

    // An existing regular file.
    DriveResult open(std::string_view path, FileAccess access) const;
    // A new file, or an existing one cut to length 0; open for reading and writing.
    DriveResult create(std::string_view path) const;

private:
    struct Folder {
        std::uint16_t error = 0;
        int descriptor = -1;
        std::string name;  // the last component, still to be found in the folder
    };
    // The folder that holds the last component of `path`, opened.
    Folder walk(std::string_view path) const;

    int m_root = -1;
};

}  // namespace lumo3d::pc98
