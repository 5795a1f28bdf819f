#pragma once
// The answers of `lumo3d serve`: files of one folder over HTTP/1.1, GET and HEAD only, each answer
// whole and the connection closed after it. A request names a file by its path below the folder,
// percent-encoded; no path, however written ("..", encoded dots, links), reaches a file outside
// the folder: such a request gets 404 as a file that is not there does. A folder's file is its
// index.html.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumo3d::tools::serve {

// A request's head (request line and header lines) is read up to this many bytes.
inline constexpr std::size_t request_head_limit = 16 * 1024;

struct Reply {
    int status = 200;
    std::string head;  // status line and header lines, through the empty line
    std::string body;  // empty for HEAD
};

// The media type of a file by its extension (.wasm is application/wasm, which browsers require to
// compile a module as it streams in); application/octet-stream for any other.
std::string_view media_type(const std::filesystem::path& file);

// The reply to a request whose head is `head` (through its empty line, or what arrived of it)
// for the files of `root`, which must be an absolute, canonical path.
Reply answer(const std::filesystem::path& root, std::string_view head);

}  // namespace lumo3d::tools::serve
