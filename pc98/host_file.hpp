#pragma once
// Reading a file of the host with a limit: at most `limit` + 1 bytes are read, enough to tell a
// file that fits from one that does not without reading an endless one (/dev/zero) whole.

#include <cstddef>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>

namespace lumo3d::pc98 {

struct HostFileBytes {
    std::string bytes;        // the first bytes, at most limit of them
    bool over_limit = false;  // the file holds more than limit bytes
};

// nullopt when the file cannot be opened or read (errno tells why, where the system set it).
std::optional<HostFileBytes> read_host_file(const std::filesystem::path& file, std::size_t limit);
// The same for a stream that is already open (standard input).
std::optional<HostFileBytes> read_host_stream(std::istream& in, std::size_t limit);
// The same for a descriptor that is already open, from its position.
std::optional<HostFileBytes> read_host_descriptor(int descriptor, std::size_t limit);

}  // namespace lumo3d::pc98
