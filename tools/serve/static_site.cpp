/*
 * Turns the head of one HTTP request into a complete reply without touching a socket. The request
 * line is split and checked, its target is decoded into a path, the path is resolved to a real
 * file below the root, and the file is read whole into the reply. Each step that fails ends the
 * request at once with an error reply built by the same helper as a good one. Nothing is kept
 * between requests, so calls are independent of each other.
 */
#include "tools/serve/static_site.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <utility>

#include "tools/hex_digit.hpp"

namespace lumo3d::tools::serve {

namespace {

// Endings are lower case with their dot, because media_type lowers the extension before comparing.
// Keep the size equal to the number of rows: a spare row would hold an empty ending, which matches
// a file without an extension and gives it an empty type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> media_types{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".wasm", "application/wasm"},
    {".png", "image/png"},
    {".gif", "image/gif"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    {".txt", "text/plain; charset=utf-8"},
    {".md", "text/plain; charset=utf-8"},
    {".toml", "text/plain; charset=utf-8"},
    {".obj", "text/plain; charset=utf-8"},
    {".mtl", "text/plain; charset=utf-8"},
}};

std::string_view reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Error";
    }
}

// The length is taken from the body before the body is moved or dropped, so a HEAD reply announces
// the same Content-Length as the GET would. Each header line in extra must bring its own CRLF,
// since the Connection line and the empty line follow it directly.
Reply reply(int status, std::string_view type, std::string body, bool with_body, std::string_view extra = {}) {
    Reply r;
    r.status = status;
    r.head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason(status)) + "\r\n" +
             "Content-Type: " + std::string(type) + "\r\n" + "Content-Length: " + std::to_string(body.size()) + "\r\n" +
             "Cache-Control: no-cache\r\n" + "X-Content-Type-Options: nosniff\r\n" + std::string(extra) +
             "Connection: close\r\n\r\n";
    if (with_body) {
        r.body = std::move(body);
    }
    return r;
}

Reply error_reply(int status, bool with_body, std::string_view extra = {}) {
    return reply(status, "text/plain; charset=utf-8", std::to_string(status) + " " + std::string(reason(status)) + "\n",
                 with_body, extra);
}

// The path of a request target, percent-decoded; nothing when it is malformed or holds a NUL.
std::optional<std::string> decoded_path(std::string_view target) {
    // The query and fragment are cut before decoding, so that an encoded %3F or %23 stays part of
    // the file name. Without either mark the search gives npos and substr keeps the whole target.
    target = target.substr(0, target.find_first_of("?#"));
    if (!target.starts_with('/')) {
        return std::nullopt;
    }
    std::string path;
    for (std::size_t i = 0; i < target.size(); ++i) {
        char c = target[i];
        if (c == '%') {
            // Both digits must lie inside the target: in "/%4" the percent sign is at 1 and 1 + 2
            // reaches the size 3, so it is malformed.
            if (i + 2 >= target.size() || hex_digit_value(target[i + 1]) < 0 || hex_digit_value(target[i + 2]) < 0) {
                return std::nullopt;
            }
            // For "%41" this is 4 * 16 + 1 = 65, the letter A. The result is not decoded again:
            // "%252e" becomes the literal text "%2e".
            c = static_cast<char>(hex_digit_value(target[i + 1]) * 16 + hex_digit_value(target[i + 2]));
            i += 2;
        }
        // Tested after decoding so that "%00" is caught too; a NUL would end the name early once
        // it reaches the system as a C string.
        if (c == '\0') {
            return std::nullopt;
        }
        path += c;
    }
    return path;
}

// The file of `root` a decoded path names: its segments, with no "." or ".." among them and
// no backslash, joined below root, then resolved through links and checked to lie below root.
std::optional<std::filesystem::path> file_of(const std::filesystem::path& root, std::string_view path) {
    std::filesystem::path file = root;
    // Starts past the leading slash. For "/a/b" the segments are 1 to 2 and 3 to 4, then start is
    // 5 and the loop ends; for "/" there is one empty segment and the file stays root.
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == ".." || segment.find('\\') != std::string_view::npos) {
            return std::nullopt;
        }
        // Empty segments come from doubled or trailing slashes and are skipped, so "/a//b/" names
        // the same file as "/a/b".
        if (!segment.empty()) {
            file /= std::string(segment);
        }
        start = end + 1;
    }
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        file /= "index.html";
    }
    // Also fails when the file does not exist, which is how a missing file or a folder without
    // index.html becomes nothing.
    const std::filesystem::path real = std::filesystem::canonical(file, error);
    if (error || !std::filesystem::is_regular_file(real, error)) {
        return std::nullopt;
    }
    // Compares whole path components rather than characters, so with root /srv/web the file
    // /srv/website/x does not pass. It holds only if root is canonical itself, as real is.
    const auto [root_end, real_at] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    if (root_end != root.end()) {
        return std::nullopt;
    }
    return real;
}

}  // namespace

std::string_view media_type(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 7Fh can be where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& [ending, type] : media_types) {
        if (extension == ending) {
            return type;
        }
    }
    return "application/octet-stream";
}

Reply answer(const std::filesystem::path& root, std::string_view head) {
    // An oversized head gets 431 even if its empty line arrived; a shorter one without the empty
    // line was cut off and gets 400.
    if (head.size() > request_head_limit || head.find("\r\n\r\n") == std::string_view::npos) {
        return error_reply(head.size() > request_head_limit ? 431 : 400, true);
    }
    const std::string_view line = head.substr(0, head.find("\r\n"));
    const std::size_t first_space = line.find(' ');
    // When there is no first space, npos + 1 wraps to 0 and this search finds nothing either; the
    // check below rejects the line before the positions are used. Exactly two spaces are accepted.
    const std::size_t second_space = line.find(' ', first_space + 1);
    if (first_space == std::string_view::npos || second_space == std::string_view::npos ||
        line.find(' ', second_space + 1) != std::string_view::npos) {
        return error_reply(400, true);
    }
    const std::string_view method = line.substr(0, first_space);
    const std::string_view target = line.substr(first_space + 1, second_space - first_space - 1);
    const std::string_view version = line.substr(second_space + 1);
    if (!version.starts_with("HTTP/1.")) {
        // "HTTP/2.0" is a version not served and gets 505, while a third word that is not HTTP at
        // all makes the request malformed.
        return error_reply(version.starts_with("HTTP/") ? 505 : 400, true);
    }
    const bool with_body = method != "HEAD";
    if (method != "GET" && method != "HEAD") {
        return error_reply(405, true, "Allow: GET, HEAD\r\n");
    }
    const std::optional<std::string> path = decoded_path(target);
    if (!path) {
        return error_reply(400, with_body);
    }
    const std::optional<std::filesystem::path> file = file_of(root, *path);
    if (!file) {
        return error_reply(404, with_body);
    }
    std::ifstream in(*file, std::ios::binary);
    // Read whole before the head is built, since the head states the length; binary mode keeps the
    // bytes as they are on disk.
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return error_reply(500, with_body);
    }
    return reply(200, media_type(*file), std::move(body), with_body);
}

}  // namespace lumo3d::tools::serve
