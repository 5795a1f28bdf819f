#pragma once
// The socket side of `lumo3d serve`: one listening TCP socket, connections taken one at a time,
// each given one reply (static_site.hpp) and closed. Small and sequential, for a page on one's
// own machine; a client that sends nothing for a few seconds is dropped so that it holds up no
// other.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace lumo3d::tools::serve {

class HttpServer {
public:
    // Listens on `address` (an IPv4 or IPv6 address, numeric) and `port` (0: any free port).
    // Throws std::runtime_error with the reason when it cannot.
    HttpServer(const std::string& address, std::uint16_t port);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const { return m_port; }

    // Told of each request answered: its request line and the reply's status.
    using Log = std::function<void(const std::string& request_line, int status)>;

    // Answers requests for the files of `root` until `stop` is set (looked at least every
    // quarter of a second).
    void serve(const std::filesystem::path& root, const std::atomic<bool>& stop, const Log& log);

private:
    void answer_one(int connection, const std::filesystem::path& root, const Log& log);

    int m_socket = -1;
    std::uint16_t m_port = 0;
};

}  // namespace lumo3d::tools::serve
