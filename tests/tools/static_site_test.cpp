// lumo3d serve: the reply to each kind of request for the files of one folder (paths that would
// leave it among them), and one real connection.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tools/serve/http_server.hpp"
#include "tools/serve/static_site.hpp"

namespace lumo3d::tools::serve {
namespace {

namespace fs = std::filesystem;

// site/ with index.html, lumo3d.wasm, demo/ (a folder with its own index.html and a file with a
// space), a link out of the folder, and secret.txt beside site/, which no request may reach.
class StaticSite : public ::testing::Test {
protected:
    void SetUp() override {
        m_top = fs::path(::testing::TempDir()) / ("lumo3d_site_" + std::to_string(::getpid()));
        fs::remove_all(m_top);
        fs::create_directories(m_top / "site" / "demo");
        write(m_top / "secret.txt", "secret");
        write(m_top / "site" / "index.html", "<p>page</p>");
        write(m_top / "site" / "lumo3d.wasm", std::string("\0asm", 4));
        write(m_top / "site" / "demo" / "index.html", "demo page");
        write(m_top / "site" / "demo" / "a b.TOML", "frames = 1");
        fs::create_symlink(m_top / "secret.txt", m_top / "site" / "leak.txt");
        fs::create_directory_symlink(m_top, m_top / "site" / "up");
        m_root = fs::canonical(m_top / "site");
    }
    void TearDown() override { fs::remove_all(m_top); }

    static void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

    Reply get(const std::string& request_line) const { return answer(m_root, request_line + "\r\nHost: x\r\n\r\n"); }

    fs::path m_top;
    fs::path m_root;
};

struct Case {
    const char* request_line;
    int status;
    const char* type;  // the Content-Type, or null where it does not matter
    const char* body;  // the body, or null where it does not matter
};

const Case cases[] = {
    {"GET / HTTP/1.1", 200, "text/html; charset=utf-8", "<p>page</p>"},
    {"GET /index.html?v=2#top HTTP/1.1", 200, "text/html; charset=utf-8", "<p>page</p>"},
    {"GET /lumo3d.wasm HTTP/1.1", 200, "application/wasm", nullptr},
    {"GET /demo HTTP/1.0", 200, "text/html; charset=utf-8", "demo page"},
    {"GET /demo/a%20b.TOML HTTP/1.1", 200, "text/plain; charset=utf-8", "frames = 1"},
    {"GET //demo//index.html HTTP/1.1", 200, nullptr, "demo page"},
    {"HEAD / HTTP/1.1", 200, "text/html; charset=utf-8", ""},
    {"GET /missing.js HTTP/1.1", 404, nullptr, nullptr},
    {"HEAD /missing.js HTTP/1.1", 404, nullptr, ""},
    // Out of the folder, however it is written.
    {"GET /../secret.txt HTTP/1.1", 404, nullptr, nullptr},
    {"GET /demo/../../secret.txt HTTP/1.1", 404, nullptr, nullptr},
    {"GET /%2e%2e/secret.txt HTTP/1.1", 404, nullptr, nullptr},
    {"GET /%2E%2E%2fsecret.txt HTTP/1.1", 404, nullptr, nullptr},
    {"GET /..%5csecret.txt HTTP/1.1", 404, nullptr, nullptr},
    {"GET /./index.html HTTP/1.1", 404, nullptr, nullptr},
    {"GET /leak.txt HTTP/1.1", 404, nullptr, nullptr},
    {"GET /up/secret.txt HTTP/1.1", 404, nullptr, nullptr},
    {"GET /index.html%00.png HTTP/1.1", 400, nullptr, nullptr},
    // Malformed or refused requests.
    {"GET /%zz HTTP/1.1", 400, nullptr, nullptr},
    {"GET http://elsewhere/ HTTP/1.1", 400, nullptr, nullptr},
    {"GET / HTTP/1.1 extra", 400, nullptr, nullptr},
    {"GET /", 400, nullptr, nullptr},
    {"GET / SPDY/3", 400, nullptr, nullptr},
    {"GET / HTTP/2.0", 505, nullptr, nullptr},
    {"POST / HTTP/1.1", 405, nullptr, nullptr},
    {"DELETE /index.html HTTP/1.1", 405, nullptr, nullptr},
};

TEST_F(StaticSite, AnswersEachRequestAsItShould) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request_line);
        const Reply reply = get(c.request_line);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_TRUE(reply.head.starts_with("HTTP/1.1 " + std::to_string(c.status) + " ")) << reply.head;
        EXPECT_TRUE(reply.head.ends_with("Connection: close\r\n\r\n")) << reply.head;
        if (c.type != nullptr) {
            EXPECT_NE(reply.head.find(std::string("\r\nContent-Type: ") + c.type + "\r\n"), std::string::npos)
                << reply.head;
        }
        if (c.body != nullptr) {
            EXPECT_EQ(reply.body, c.body);
        }
        EXPECT_EQ(reply.body.find("secret"), std::string::npos);
    }
}

TEST_F(StaticSite, HeadTellsTheLengthOfTheBodyItLeavesOut) {
    const Reply head = get("HEAD /lumo3d.wasm HTTP/1.1");
    EXPECT_TRUE(head.body.empty());
    EXPECT_NE(head.head.find("\r\nContent-Length: 4\r\n"), std::string::npos) << head.head;
    EXPECT_EQ(get("GET /lumo3d.wasm HTTP/1.1").body, std::string("\0asm", 4));
}

TEST_F(StaticSite, RefusesAHeadThatNeverEndsOrGrowsTooLong) {
    EXPECT_EQ(answer(m_root, "GET / HTTP/1.1\r\nHost: x\r\n").status, 400);
    EXPECT_EQ(answer(m_root, "GET / HTTP/1.1\r\nX: " + std::string(request_head_limit, 'a') + "\r\n\r\n").status, 431);
    EXPECT_EQ(get("OPTIONS / HTTP/1.1").head.find("Allow: GET, HEAD\r\n") != std::string::npos, true);
}

TEST(MediaType, NamesTheTypesOfThePagesFiles) {
    EXPECT_EQ(media_type("lumo3d.wasm"), "application/wasm");
    EXPECT_EQ(media_type("lumo3d.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(media_type("demo/TILES.PNG"), "image/png");
    EXPECT_EQ(media_type("photo.jpeg"), "image/jpeg");
    EXPECT_EQ(media_type("files.json"), "application/json");
    EXPECT_EQ(media_type("Makefile"), "application/octet-stream");
}

// A real connection on the loopback address: the request in two pieces, the whole reply back.
TEST_F(StaticSite, ServesOverALoopbackConnection) {
    HttpServer server("127.0.0.1", 0);
    ASSERT_NE(server.port(), 0);
    std::atomic<bool> stop{false};
    std::string logged;
    std::thread serving([&] {
        server.serve(m_root, stop, [&](const std::string& line, int status) {
            logged = line + " " + std::to_string(status);
            stop = true;
        });
    });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string first = "GET /demo/ HT";
    const std::string second = "TP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(client, first.data(), first.size(), 0), static_cast<ssize_t>(first.size()));
    ASSERT_EQ(::send(client, second.data(), second.size(), 0), static_cast<ssize_t>(second.size()));
    std::string reply;
    char buffer[512];
    for (ssize_t got; (got = ::recv(client, buffer, sizeof buffer, 0)) > 0;) {
        reply.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(client);
    serving.join();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n")) << reply;
    EXPECT_TRUE(reply.ends_with("\r\n\r\ndemo page")) << reply;
    EXPECT_EQ(logged, "GET /demo/ HTTP/1.1 200");
}

TEST(HttpServer, RefusesAnAddressThatIsNotOne) {
    EXPECT_THROW(HttpServer("localhost", 0), std::runtime_error);
}

}  // namespace
}  // namespace lumo3d::tools::serve
