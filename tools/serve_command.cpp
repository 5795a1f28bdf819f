/*
 * Runs the serve command from options to exit status. The folder is resolved first, then signal
 * handlers are installed, the socket is opened and its address printed, and the server loops until
 * a signal sets the shared stop flag. Failures along the way arrive as exceptions and become one
 * message and status 1.
 */
#include "tools/serve_command.hpp"

#include <atomic>
#include <csignal>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "generated/source_folder.hpp"
#include "tools/printable_text.hpp"
#include "tools/serve/http_server.hpp"

namespace lumo3d::tools {

namespace {

// Global because a signal handler receives nothing but the signal number; the server loop polls
// it.
std::atomic<bool> g_stop{false};

extern "C" void stop_serving(int) {
    g_stop = true;
}

// SIGINT and SIGTERM end the loop while it runs; the handlers before come back after.
class StopOnSignal {
public:
    StopOnSignal() {
        // Cleared before the handlers go in, so a signal arriving right after them is not lost.
        g_stop = false;
        struct sigaction action {};
        action.sa_handler = stop_serving;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_interrupt);
        sigaction(SIGTERM, &action, &m_terminate);
    }
    ~StopOnSignal() {
        sigaction(SIGINT, &m_interrupt, nullptr);
        sigaction(SIGTERM, &m_terminate, nullptr);
    }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    struct sigaction m_interrupt {};
    struct sigaction m_terminate {};
};

std::string url_of(const std::string& address, std::uint16_t port) {
    const bool v6 = address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port) + "/";
}

}  // namespace

std::filesystem::path default_page_folder() {
    return std::filesystem::path(source_folder) / "build" / "web";
}

int serve_folder(const ServeOptions& options) {
    try {
        const std::filesystem::path folder = options.folder.value_or(default_page_folder());
        std::error_code error;
        // The root has to be absolute and canonical, because answer compares resolved files
        // against it component by component.
        const std::filesystem::path root = std::filesystem::canonical(folder, error);
        if (error || !std::filesystem::is_directory(root)) {
            throw std::runtime_error(
                folder.string() + " is not a folder" +
                (options.folder ? "" : ": build the page with scripts/build-web.sh, or name a folder"));
        }
        // Declared before the server, so an interrupt during its setup already counts, and the
        // earlier handlers return only after the server is destroyed.
        const StopOnSignal signals;
        serve::HttpServer server(options.address, options.port);
        // Prints the server's port, not the option's, which may be 0; endl flushes so the line
        // shows before serving blocks.
        std::cout << "Serving " << folder.string() << " at " << url_of(options.address, server.port())
                  << " (Ctrl-C stops)" << std::endl;
        server.serve(root, g_stop, [&options](const std::string& request, int status) {
            if (!options.quiet) {
                // The request line is the client's text, so it passes through printable before
                // reaching the terminal.
                std::cerr << printable(request) << " " << status << std::endl;
            }
        });
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "lumo3d serve: " << error.what() << std::endl;
        return 1;
    }
}

}  // namespace lumo3d::tools
