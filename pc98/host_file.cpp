#include "pc98/host_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <ios>

namespace lumo3d::pc98 {

std::optional<HostFileBytes> read_host_stream(std::istream& in, std::size_t limit) {
    constexpr std::size_t chunk = 64 * 1024;
    HostFileBytes result;
    try {
        while (result.bytes.size() <= limit) {
            const std::size_t want = std::min(chunk, limit + 1 - result.bytes.size());
            const std::size_t had = result.bytes.size();
            result.bytes.resize(had + want);
            in.read(result.bytes.data() + had, static_cast<std::streamsize>(want));
            result.bytes.resize(had + static_cast<std::size_t>(in.gcount()));
            if (in.bad()) {
                return std::nullopt;  // a directory opens, then fails to read
            }
            if (!in) {
                break;  // the end of the file
            }
        }
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
    if (result.bytes.size() > limit) {
        result.bytes.resize(limit);
        result.over_limit = true;
    }
    return result;
}

std::optional<HostFileBytes> read_host_descriptor(int descriptor, std::size_t limit) {
    HostFileBytes result;
    constexpr std::size_t chunk = 64 * 1024;
    while (result.bytes.size() <= limit) {
        const std::size_t had = result.bytes.size();
        result.bytes.resize(had + std::min(chunk, limit + 1 - had));
        const ssize_t n = ::read(descriptor, result.bytes.data() + had, result.bytes.size() - had);
        if (n < 0) {
            return std::nullopt;
        }
        result.bytes.resize(had + static_cast<std::size_t>(n));
        if (n == 0) {
            break;
        }
    }
    if (result.bytes.size() > limit) {
        result.bytes.resize(limit);
        result.over_limit = true;
    }
    return result;
}

std::optional<HostFileBytes> read_host_file(const std::filesystem::path& file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return read_host_stream(in, limit);
}

}  // namespace lumo3d::pc98
