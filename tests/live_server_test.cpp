// vorn-terrain-gltf --watch as a running program, held to its door's rules with raw sockets on
// 127.0.0.1: only its own paths, only GET and HEAD, only its own name in Host, bounded headers,
// and many, idle or slow clients never keeping a normal client waiting a second; and through
// it all it follows its file, and stops on SIGINT or SIGTERM within a second with status 0.
#include "icon_builder.h"
#include "png_file.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// The geometry and material files of one terrain, as the tool writes them for an icon.
struct TerrainFiles {
    std::string geometry, material;
};

// The terrain the tool writes for the icon file `icon` (t_0.obj naming t_0.mtl).
TerrainFiles terrain_of_icon(const Bytes& icon)
{
    const TempDir dir;
    write_file(dir / "t.ico", icon);
    const ToolRun run = run_tool(dir.path, {"t.ico"});
    EXPECT_EQ(run.status, 0) << run.err;
    return {read_file(dir / "t_0.obj"), read_file(dir / "t_0.mtl")};
}

// The terrain of a 2 x 2 icon whose pixels are `alpha` high (t_0.obj naming t_0.mtl).
TerrainFiles terrain_of(uint8_t alpha)
{
    return terrain_of_icon(icon_file(1, {icon_bitmap(2, 2,
                                                     {bgra(0, 0, 255, alpha),
                                                      bgra(0, 255, 0, alpha),
                                                      bgra(255, 0, 0, alpha),
                                                      bgra(255, 255, 255, alpha)})}));
}

// The terrain of a 256 x 256 icon of rough ground: a .glb of some 4 MB.
TerrainFiles rough_terrain()
{
    std::vector<uint32_t> pixels;
    for (uint32_t k = 0; k < 256 * 256; ++k)
        pixels.push_back(
            bgra(uint8_t(k), uint8_t(k >> 8), uint8_t(k * 7), uint8_t(1 + k * 37 % 255)));
    return terrain_of_icon(icon_file(1, {icon_bitmap(256, 256, pixels)}));
}

// An icon of `count` 2 x 2 images, image k `alpha + 10 * (k + 1)` high.
Bytes picture_of(int count, uint8_t alpha)
{
    std::vector<BuiltImage> images;
    for (int k = 0; k < count; ++k)
        images.push_back(
            icon_bitmap(2, 2, solid_pixels(2, 2, bgra(0, 128, 0, uint8_t(alpha + 10 * (k + 1))))));
    return icon_file(1, images);
}

// Writes `text` to `path` in place, as an editor that saves over the file does.
void save(const std::string& path, const std::string& text)
{
    write_file(path, Bytes(text.begin(), text.end()));
}

// A socket connected to 127.0.0.1:`port`, or -1.
int connect_to(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A socket connected to 127.0.0.1:`port` through a receive buffer of 1 KiB, so that what the
// server sends soon waits for the client to read; -1 when it cannot connect.
int connect_with_small_buffer(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    const int buffer_size = 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer_size, sizeof buffer_size);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

// Sends all of `text`; false when the peer has closed or the send fails.
bool send_text(int fd, const std::string& text)
{
    for (size_t sent = 0; sent < text.size();) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += size_t(n);
    }
    return true;
}

// What arrives on `fd` until the peer closes it or `limit` passes.
std::string receive_until_closed(int fd, std::chrono::milliseconds limit)
{
    std::string text;
    const auto until = Clock::now() + limit;
    for (auto left = limit; left.count() > 0;
         left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, int(left.count())) <= 0) break;
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    return text;
}

// The answer to `request` (sent whole on a new connection), as received within 3 s.
std::string ask(int port, const std::string& request)
{
    const int fd = connect_to(port);
    if (fd < 0) return "";
    send_text(fd, request);
    std::string answer = receive_until_closed(fd, 3000ms);
    ::close(fd);
    return answer;
}

// The status of an HTTP answer, 0 when there is none.
int status_of(const std::string& answer)
{
    std::smatch match;
    static const std::regex status_line(R"(^HTTP/1\.[01] ([0-9]{3}) )");
    return std::regex_search(answer, match, status_line) ? std::stoi(match[1]) : 0;
}

// The body of an HTTP answer.
std::string body_of(const std::string& answer)
{
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? "" : answer.substr(end + 4);
}

// A request for `target` as a well-behaved client sends it, closing after the answer.
std::string request_for(int port, const std::string& target, const std::string& method = "GET")
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nConnection: close\r\n\r\n";
}

// vorn-terrain-gltf --watch --port=0 on t_0.obj and the icon p.ico of two images (terrains 0,
// then 1 and 2) in a folder of its own, from start to stop.
class LiveServerTest : public ::testing::Test {
protected:
    TempDir dir;
    pid_t pid = -1;
    int port = 0;
    std::string first, second;  // the .glb of each terrain, as the server gives it

    const TerrainFiles low = terrain_of(40);
    const TerrainFiles high = terrain_of(200);

    void SetUp() override
    {
        save(dir / "t_0.obj", low.geometry);
        save(dir / "t_0.mtl", low.material);
        write_file(dir / "p.ico", picture_of(2, 0));
        start({"t_0.obj", "p.ico"});
        if (HasFatalFailure()) return;
        first = body_of(ask(port, request_for(port, "/terrain/0.glb")));
        ASSERT_EQ(first.substr(0, 4), "glTF");
    }

    void TearDown() override
    {
        if (pid > 0) stop_with(SIGTERM);
    }

    // Starts the tool --watch --port=0 with `arguments` in the folder, as `pid`, and sets
    // `port` once it prints its URL.
    void start(std::vector<const char*> arguments)
    {
        arguments.insert(arguments.begin(), {"vorn-terrain-gltf", "--watch", "--port=0"});
        arguments.push_back(nullptr);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            if (::chdir(dir.path.c_str()) != 0) ::_exit(126);
            ::execv(VORN_TERRAIN_GLTF_EXE, const_cast<char* const*>(arguments.data()));
            ::_exit(127);
        }
        ::close(out[1]);
        const std::string line = receive_line(out[0], 20000ms);
        ::close(out[0]);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(line, match, std::regex(R"(http://127\.0\.0\.1:([0-9]+)/)")))
            << "no URL in: " << line;
        port = std::stoi(match[1]);
    }

    // The first line that `fd` gives within `limit`.
    static std::string receive_line(int fd, std::chrono::milliseconds limit)
    {
        std::string line;
        const auto until = Clock::now() + limit;
        while (line.find('\n') == std::string::npos && Clock::now() < until) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0) continue;
            char c;
            if (::read(fd, &c, 1) != 1) break;
            line += c;
        }
        return line;
    }

    // Sends `signal_number` and checks that the program ends within a second, with status 0
    // and no temporary file left.
    void stop_with(int signal_number)
    {
        ::kill(pid, signal_number);
        const auto sent = Clock::now();
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() - sent < 3s)
            std::this_thread::sleep_for(10ms);
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        pid = -1;
        EXPECT_LT(Clock::now() - sent, 1s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        for (const auto& entry : fs::directory_iterator(dir.path))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }

    // A connection that has asked for /events, or -1.
    // Saves the rough terrain (a .glb of some 4 MB) over t_0 and waits until it is served.
    void serve_rough_terrain() const
    {
        const TerrainFiles rough = rough_terrain();
        save(dir / "t_0.mtl", rough.material);
        save(dir / "t_0.obj", rough.geometry);
        for (const auto until = Clock::now() + 10s; Clock::now() < until;) {
            if (body_of(ask(port, request_for(port, "/terrain/0.glb"))).size() > 1000000) return;
            std::this_thread::sleep_for(100ms);
        }
    }

    int open_events() const
    {
        const int fd = connect_to(port);
        if (fd >= 0)
            send_text(fd, "GET /events HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                              "\r\n\r\n");
        return fd;
    }

    // Adds what arrives on `fd` to `stream` until `done()` or 10 s pass; the last `done()`.
    // A save's conversion takes a fraction of a second, but a machine that runs two test suites
    // at once took over 3 s for one.
    static bool wait_until(int fd, std::string* stream, const std::function<bool()>& done)
    {
        for (const auto until = Clock::now() + 10s; !done() && Clock::now() < until;) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            stream->append(buffer, size_t(n));
        }
        return done();
    }

    // Checks that a normal client is answered, whole, within a second.
    void expect_normal_client_answered()
    {
        const auto start = Clock::now();
        const std::string answer = ask(port, request_for(port, "/"));
        EXPECT_EQ(status_of(answer), 200);
        EXPECT_NE(answer.find("/live.js"), std::string::npos);
        EXPECT_LT(Clock::now() - start, 1s);
    }

    // Checks that the server still follows t_0.obj: a save of the other terrain gives a new
    // .glb within ten seconds (a sanitizer build under load converts slowly). The save waits
    // a moment for the server's threads to be done with the connections a test just closed:
    // each conversion runs in a forked child, and GCC 12's AddressSanitizer takes no lock
    // around a fork, so a child forked while another thread is inside its allocator can hang.
    void expect_file_followed()
    {
        std::this_thread::sleep_for(1s);
        save(dir / "t_0.obj", high.geometry);
        save(dir / "t_0.mtl", high.material);
        std::string now;
        for (const auto until = Clock::now() + 10s; Clock::now() < until;) {
            now = body_of(ask(port, request_for(port, "/terrain/0.glb")));
            if (now.substr(0, 4) == "glTF" && now != first) break;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ(now.substr(0, 4), "glTF");
        EXPECT_NE(now, first) << "the save was not followed";
    }
};

TEST_F(LiveServerTest, ServesItsOwnPathsOnlyAndNoFileByAnySpelling)
{
    EXPECT_EQ(status_of(ask(port, request_for(port, "/live.js"))), 200);
    EXPECT_EQ(status_of(ask(port, request_for(port, "/terrain/0.glb", "HEAD"))), 200);
    const std::string p = std::to_string(port);
    const std::vector<std::string> targets = {
        "/t_0.obj", "/t_0.mtl", "/../t_0.obj", "/terrain/../t_0.obj", "/%2e%2e/t_0.obj",
        "/%2E%2E%2Ft_0.obj", "/.%2e/.%2e/etc/passwd", "/..\\t_0.obj", "/%5c..%5ct_0.obj",
        "\\t_0.obj", "//etc/passwd", "/etc/passwd", "http://127.0.0.1:" + p + "/t_0.obj",
        "http://127.0.0.1:" + p + "/../t_0.obj", "file:///etc/passwd", "/terrain/3.glb",
        "/terrain/-1.glb", "/terrain/0.glb%00.obj", "/terrain/0.glb/../../t_0.obj",
        "/live.js%00", "/terrain/0.obj", "*", "/terrain/99999999999999999999.glb"};
    for (const std::string& target : targets) {
        const std::string answer = ask(port, request_for(port, target));
        const int status = status_of(answer);
        EXPECT_TRUE(status == 400 || status == 404) << target << " gave " << status;
        EXPECT_EQ(answer.find("mtllib"), std::string::npos) << target;
        EXPECT_EQ(answer.find("root:"), std::string::npos) << target;
    }
    // A NUL byte in the request line itself.
    const std::string nul = "GET /t_0.obj" + std::string(1, '\0') + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                            p + "\r\nConnection: close\r\n\r\n";
    const std::string answer = ask(port, nul);
    EXPECT_NE(status_of(answer), 200);
    EXPECT_EQ(answer.find("mtllib"), std::string::npos);
    expect_normal_client_answered();
    expect_file_followed();
}

TEST_F(LiveServerTest, RefusesForeignHostsAndOtherMethods)
{
    const std::string p = std::to_string(port);
    const std::string other_port = std::to_string(port == 65535 ? 1 : port + 1);
    const std::vector<std::pair<std::string, int>> hosts = {
        {"Host: 127.0.0.1:" + p, 200},        {"Host: localhost:" + p, 200},
        {"Host: LOCALHOST:" + p, 200},        {"Host: [::1]:" + p, 200},
        {"Host: evil.example:" + p, 403},     {"Host: localhost.evil.example:" + p, 403},
        {"Host: 127.0.0.1", 403},             {"Host: 127.0.0.1:" + other_port, 403},
        {"Host: 10.0.0.1:" + p, 403},         {"Host: ", 403},
        {"X-No-Host: 1", 403},                {"Host: 127.0.0.1:" + p + "\r\nHost: evil.example", 403},
        {"Host: 127.0.0.1:" + p + ".evil.example", 403},
        {"Host: 127.0.0.1.:" + p, 403},       {"Host: 127.0.0.1:0", 403},
        {"Host: me@127.0.0.1:" + p, 403},     {"Host: [::ffff:127.0.0.1]:" + p, 403},
        // Ranges are not served: the whole .glb comes, however the range is spelt.
        {"Host: 127.0.0.1:" + p + "\r\nRange: bytes=99999999-", 200},
        {"Host: 127.0.0.1:" + p + "\r\nRange: bytes=0-,0-,0-", 200},
        {"Host: 127.0.0.1:" + p + "\r\nRange: bytes=-0", 200}};
    for (const auto& [host, expected] : hosts) {
        const std::string request =
            "GET /terrain/0.glb HTTP/1.1\r\n" + host + "\r\nConnection: close\r\n\r\n";
        const std::string answer = ask(port, request);
        EXPECT_EQ(status_of(answer), expected) << host;
        if (expected == 200) {
            EXPECT_EQ(body_of(answer), first) << host;
        }
        const std::string events =
            "GET /events HTTP/1.1\r\n" + host + "\r\nConnection: close\r\n\r\n";
        if (expected == 403) {
            EXPECT_EQ(status_of(ask(port, events)), 403) << host;
        }
    }
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        const std::string answer =
            ask(port, "" + std::string(method) + " / HTTP/1.1\r\nHost: 127.0.0.1:" + p +
                               "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
        EXPECT_EQ(status_of(answer), 405) << method;
        EXPECT_NE(answer.find("Allow: GET, HEAD"), std::string::npos) << method;
    }
    // The page's policy lets it reach its own origin only.
    const std::string page = ask(port, request_for(port, "/"));
    EXPECT_NE(page.find("Content-Security-Policy: default-src 'none'; script-src 'self' "
                        "'wasm-unsafe-eval'; connect-src 'self';"),
              std::string::npos);
    expect_normal_client_answered();
    expect_file_followed();
}

TEST_F(LiveServerTest, BoundsTheHeaders)
{
    const std::string start = "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    // One header line of 1 MB, and 1 MB of short header lines.
    std::string many;
    for (int k = 0; k < 20000; ++k) many += "X-Line-" + std::to_string(k) + ": aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    for (const std::string& headers : {"X-Big: " + std::string(1 << 20, 'a') + "\r\n", many}) {
        const auto sent = Clock::now();
        const int fd = connect_to(port);
        ASSERT_GE(fd, 0);
        send_text(fd, start + headers + "\r\n");
        const std::string answer = receive_until_closed(fd, 3000ms);
        ::close(fd);
        EXPECT_NE(status_of(answer), 200);
        EXPECT_LT(Clock::now() - sent, 2500ms);
        expect_normal_client_answered();
    }
    expect_file_followed();
}

TEST_F(LiveServerTest, ManyIdleConnectionsDoNotStarveANormalClient)
{
    std::vector<int> idle;
    for (int k = 0; k < 500; ++k) {
        const int fd = connect_to(port);
        if (fd >= 0) idle.push_back(fd);
    }
    EXPECT_EQ(idle.size(), 500u);
    std::this_thread::sleep_for(100ms);
    expect_normal_client_answered();
    // And 500 that each send half a request.
    for (int fd : idle) send_text(fd, "GET / HTTP/1.1\r\nHost: 127.0.0.1:");
    expect_normal_client_answered();
    for (int fd : idle) ::close(fd);
    expect_normal_client_answered();
    expect_file_followed();
}

TEST_F(LiveServerTest, SlowClientsDoNotHoldTheServer)
{
    // 100 clients, more than the server serves at once, each sending its request one byte a
    // second; each is cut off before its request is whole.
    const std::string request = request_for(port, "/");
    std::atomic<int> cut_off{0};
    std::vector<std::thread> slow;
    for (int k = 0; k < 100; ++k)
        slow.emplace_back([&] {
            const int fd = connect_to(port);
            if (fd < 0) return;
            for (size_t at = 0; at < 6 && at < request.size(); ++at) {
                if (!send_text(fd, request.substr(at, 1))) break;
                std::this_thread::sleep_for(1s);
            }
            // Closed by the server: the read sees the end at once.
            pollfd entry{fd, POLLIN, 0};
            char c;
            if (::poll(&entry, 1, 100) > 0 && ::recv(fd, &c, 1, MSG_DONTWAIT) <= 0) ++cut_off;
            ::close(fd);
        });
    for (int k = 0; k < 5; ++k) {
        std::this_thread::sleep_for(500ms);
        expect_normal_client_answered();
    }
    for (std::thread& thread : slow) thread.join();
    EXPECT_EQ(cut_off.load(), 100);
    expect_file_followed();
}

TEST_F(LiveServerTest, ClientsThatReadInTricklesDoNotHoldTheServer)
{
    // 70 clients, more than the server serves at once, each asking for a terrain of some 4 MB
    // through a small receive buffer and reading 64 bytes of it every 200 ms: enough to keep
    // every write going, far too little to finish. Whether such a client ever sees its end
    // depends on how the system drops the unsent rest, so only the normal client is held.
    serve_rough_terrain();
    const std::string request = request_for(port, "/terrain/0.glb");
    std::atomic<bool> done{false};
    std::vector<std::thread> trickling;
    for (int k = 0; k < 70; ++k)
        trickling.emplace_back([&] {
            const int fd = connect_with_small_buffer(port);
            if (fd < 0 || !send_text(fd, request)) {
                ::close(fd);
                return;
            }
            for (int step = 0; step < 50 && !done; ++step) {
                std::this_thread::sleep_for(200ms);
                char bytes[64];
                const ssize_t got = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) break;
            }
            ::close(fd);
        });
    for (int k = 0; k < 5; ++k) {
        std::this_thread::sleep_for(1500ms);
        expect_normal_client_answered();
    }
    done = true;
    for (std::thread& thread : trickling) thread.join();
    expect_file_followed();
}

TEST_F(LiveServerTest, AFloodOfClientsThatNeverReadDoesNotStarveANormalClient)
{
    // 100 new clients a second for 4 s, more than the server serves at once, each asking for a
    // terrain of some 4 MB through a small receive buffer and never reading a byte, each kept
    // open: every answer stalls in its first writes, and each newcomer wants a thread.
    serve_rough_terrain();
    const std::string request = request_for(port, "/terrain/0.glb");
    std::atomic<bool> done{false};
    std::thread flood([&] {
        std::vector<int> open;
        for (const auto until = Clock::now() + 4s; Clock::now() < until && !done;) {
            const int fd = connect_with_small_buffer(port);
            if (fd >= 0) send_text(fd, request);
            open.push_back(fd);
            std::this_thread::sleep_for(10ms);
        }
        for (const int fd : open) ::close(fd);
    });
    for (int k = 0; k < 6; ++k) {
        std::this_thread::sleep_for(500ms);
        expect_normal_client_answered();
    }
    done = true;
    flood.join();
    expect_file_followed();
}

TEST_F(LiveServerTest, StreamsBeyondTheBoundAreRefusedAndAGonePageMakesRoom)
{
    // Sixteen pages follow; a seventeenth is refused, and does not end one of theirs (whose
    // page would come back and end the next). Once a page has gone, a new one is served.
    std::vector<int> streams;
    for (int k = 0; k < 16; ++k) {
        streams.push_back(open_events());
        std::string stream;
        EXPECT_TRUE(wait_until(streams.back(), &stream,
                               [&] { return stream.find("data:") != std::string::npos; }))
            << k;
    }
    const std::string refused = ask(port, "GET /events HTTP/1.1\r\nHost: localhost:" +
                                              std::to_string(port) + "\r\n\r\n");
    EXPECT_EQ(status_of(refused), 503) << refused;
    for (const int fd : streams) {
        pollfd entry{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&entry, 1, 0), 0) << "a following page's stream was ended";
    }
    ::close(streams.back());
    streams.pop_back();
    const int again = open_events();
    std::string stream;
    EXPECT_TRUE(wait_until(again, &stream, [&] { return stream.find("data:") != std::string::npos; }));
    EXPECT_EQ(status_of(stream), 200) << stream;
    ::close(again);
    for (const int fd : streams) ::close(fd);
    expect_normal_client_answered();
}

TEST_F(LiveServerTest, EventsFollowSavesAndFailures)
{
    const int fd = open_events();
    ASSERT_GE(fd, 0);
    std::string stream;
    const auto wait_for = [&](const std::string& what) {
        return wait_until(fd, &stream, [&] { return stream.find(what) != std::string::npos; });
    };
    const std::string t0 = "{\"name\":\"t_0.glb\",";
    EXPECT_TRUE(wait_for(t0 + "\"version\":1,\"message\":null")) << stream;
    save(dir / "t_0.obj", "this is no terrain\n");
    EXPECT_TRUE(wait_for(t0 + "\"version\":1,\"message\":\"vorn-terrain-gltf: t_0.obj:1: "))
        << stream;
    // The last good terrain stays.
    EXPECT_EQ(body_of(ask(port, request_for(port, "/terrain/0.glb"))), first);
    // Replaced by a rename, as many editors save.
    save(dir / "t_0.obj.new", high.geometry);
    save(dir / "t_0.mtl", high.material);
    fs::rename(dir / "t_0.obj.new", dir / "t_0.obj");
    EXPECT_TRUE(wait_for(t0 + "\"version\":2,\"message\":null")) << stream;
    second = body_of(ask(port, request_for(port, "/terrain/0.glb")));
    EXPECT_NE(second, first);
    // Deleted and written again.
    fs::remove(dir / "t_0.obj");
    std::this_thread::sleep_for(300ms);
    save(dir / "t_0.obj", low.geometry);
    save(dir / "t_0.mtl", low.material);
    EXPECT_TRUE(wait_for(t0 + "\"version\":3,\"message\":null")) << stream;
    EXPECT_EQ(stream.find(t0 + "\"version\":2,\"message\":\"vorn"), std::string::npos)
        << "the file was converted while it was missing";
    EXPECT_EQ(body_of(ask(port, request_for(port, "/terrain/0.glb"))), first);
    ::close(fd);
}

// The last whole event of `stream`, "" before the first.
std::string last_event(const std::string& stream)
{
    const size_t end = stream.rfind("}\n\n");
    if (end == std::string::npos) return "";
    const size_t start = stream.rfind("data: ", end);
    return stream.substr(start, end + 1 - start);
}

TEST_F(LiveServerTest, EachImageOfAPictureFollowsItsSaves)
{
    const int fd = open_events();
    ASSERT_GE(fd, 0);
    std::string stream;
    // Waits until the last event names the terrains t_0.glb (at version 1, with no message)
    // and then `names`, each with `message` (a prefix; "" for none).
    const auto wait_for_terrains = [&](const std::vector<std::string>& names,
                                       const std::string& message) {
        const auto said = [&] {
            const std::string event = last_event(stream);
            if (event.find("[{\"name\":\"t_0.glb\",\"version\":1,\"message\":null}") ==
                std::string::npos)
                return false;
            static const std::regex entry(
                R"re(\{"name":"([^"]*)","version":[0-9]+,"message":(null|"(?:[^"\\]|\\.)*")\})re");
            std::vector<std::string> seen;
            for (auto it = std::sregex_iterator(event.begin(), event.end(), entry);
                 it != std::sregex_iterator(); ++it) {
                const std::string said_message = (*it)[2];
                if ((*it)[1] == "t_0.glb") continue;
                const bool as_expected = message.empty()
                                             ? said_message == "null"
                                             : said_message.rfind("\"" + message, 0) == 0;
                if (!as_expected) return false;
                seen.push_back((*it)[1]);
            }
            return seen == names;
        };
        return wait_until(fd, &stream, said);
    };
    const auto terrain = [&](int k) {
        return body_of(ask(port, request_for(port, "/terrain/" + std::to_string(k) + ".glb")));
    };
    // Each image a terrain, after the geometry file's, and the files a run writes.
    EXPECT_TRUE(wait_for_terrains({"p.ico, image 0", "p.ico, image 1"}, "")) << stream;
    EXPECT_EQ(terrain(1), read_file(dir / "p_0.glb"));
    EXPECT_EQ(terrain(2), read_file(dir / "p_1.glb"));
    EXPECT_NE(terrain(1), terrain(2));
    // Saved with one image: one terrain, the new one.
    const std::string two_images = terrain(1);
    write_file(dir / "p.ico", picture_of(1, 100));
    EXPECT_TRUE(wait_for_terrains({"p.ico, image 0"}, "")) << stream;
    const std::string one_image = terrain(1);
    EXPECT_NE(one_image, two_images);
    EXPECT_EQ(status_of(ask(port, request_for(port, "/terrain/2.glb"))), 404);
    // A broken save: the message on the picture's terrain, which stays.
    save(dir / "p.ico", "this is no icon");
    EXPECT_TRUE(wait_for_terrains({"p.ico, image 0"}, "vorn-terrain-gltf: p.ico: ")) << stream;
    EXPECT_EQ(terrain(1), one_image);
    // Three images: three terrains, the message gone.
    write_file(dir / "p.ico", picture_of(3, 0));
    EXPECT_TRUE(wait_for_terrains({"p.ico, image 0", "p.ico, image 1", "p.ico, image 2"}, ""))
        << stream;
    EXPECT_EQ(terrain(1), two_images);
    EXPECT_EQ(terrain(3), read_file(dir / "p_2.glb"));
    ::close(fd);
}

TEST_F(LiveServerTest, StopsOnSigintWithAStreamOpen)
{
    const int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    send_text(fd, "GET /events HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n\r\n");
    std::this_thread::sleep_for(200ms);
    stop_with(SIGINT);
    ::close(fd);
}

// A picture of `side` x `side` pixels of rough ground, which at --max-error=0 takes seconds
// to convert when `side` is 2048.
Bytes rough_png(int side)
{
    std::vector<uint32_t> pixels;
    for (uint32_t k = 0; k < uint32_t(side * side); ++k)
        pixels.push_back(bgra(90, uint8_t(k), uint8_t(k >> 10), uint8_t(1 + k * 37 % 251)));
    return png_file(side, side, pixels);
}

TEST_F(LiveServerTest, StopsWithinASecondInTheMiddleOfAConversion)
{
    stop_with(SIGTERM);
    write_file(dir / "live.png", rough_png(2));
    start({"--max-error=0", "live.png"});
    ASSERT_FALSE(HasFatalFailure());
    const std::string small = read_file(dir / "live.glb");
    write_file(dir / "live.png", rough_png(2048));
    std::this_thread::sleep_for(300ms);
    stop_with(SIGTERM);
    EXPECT_TRUE(read_file(dir / "live.glb") == small) << "the last good terrain stays";
}

}  // namespace
