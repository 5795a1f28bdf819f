#include "tools/serve/http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "tools/serve/static_site.hpp"

namespace lumo3d::tools::serve {

namespace {

constexpr int poll_milliseconds = 250;
constexpr int client_timeout_milliseconds = 5000;

std::runtime_error socket_error(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// Writes all of `bytes`, or gives up when the client has gone.
void send_all(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

}  // namespace

HttpServer::HttpServer(const std::string& address, std::uint16_t port) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
    } else {
        throw std::runtime_error("'" + address + "' is not a numeric IPv4 or IPv6 address");
    }
    m_socket = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        throw socket_error("cannot open a socket");
    }
    const int yes = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(m_socket, 16) != 0) {
        const std::runtime_error error = socket_error("cannot listen on " + address + " port " + std::to_string(port));
        ::close(m_socket);
        throw error;
    }
    sockaddr_storage bound{};
    socklen_t bound_length = sizeof bound;
    ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&bound), &bound_length);
    m_port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                              : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
}

HttpServer::~HttpServer() {
    ::close(m_socket);
}

void HttpServer::serve(const std::filesystem::path& root, const std::atomic<bool>& stop, const Log& log) {
    while (!stop) {
        pollfd waiting{m_socket, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, poll_milliseconds);
        if (ready < 0 && errno != EINTR) {
            throw socket_error("waiting for connections");
        }
        if (ready <= 0) {
            continue;
        }
        const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;  // the client went away before it was taken
        }
        try {
            answer_one(connection, root, log);
        } catch (...) {
            ::close(connection);
            throw;
        }
        ::close(connection);
    }
}

void HttpServer::answer_one(int connection, const std::filesystem::path& root, const Log& log) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() <= request_head_limit) {
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, client_timeout_milliseconds) <= 0) {
            return;  // silent too long, or an error: dropped without a reply
        }
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        head.append(buffer, static_cast<std::size_t>(got));
    }
    const Reply reply = answer(root, head);
    send_all(connection, reply.head);
    send_all(connection, reply.body);
    ::shutdown(connection, SHUT_WR);
    if (log) {
        log(head.substr(0, std::min(head.find("\r\n"), std::size_t{200})), reply.status);
    }
}

}  // namespace lumo3d::tools::serve
