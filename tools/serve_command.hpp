#pragma once
// lumo3d serve [--port N] [--bind ADDRESS] [DIR]: the files of DIR (by default the playground page
// that scripts/build-web.sh writes into the source tree's build/web) over HTTP, on the loopback
// address unless told otherwise, until interrupted.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace lumo3d::tools {

struct ServeOptions {
    std::optional<std::filesystem::path> folder;
    std::uint16_t port = 8000;  // 0: any free port, which the first line tells
    std::string address = "127.0.0.1";
    bool quiet = false;  // no line for each request
};

// Where the page is when no folder is given.
std::filesystem::path default_page_folder();

// The exit status: 0 after an interrupt (SIGINT, SIGTERM), 1 after a message on standard error.
int serve_folder(const ServeOptions& options);

}  // namespace lumo3d::tools
