#include "live_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The bounds that keep slow, idle or many clients from holding the server.
constexpr size_t MAX_CONNECTIONS = 64;  // served at once, one thread each
constexpr size_t MAX_WAITING = 512;     // accepted and waiting for a thread; more are closed
constexpr size_t MAX_STREAMS = 16;      // event streams at once; one more is refused
constexpr auto FIRST_REQUEST_WAIT = 1000ms;  // for a new connection's first byte
constexpr auto KEEP_ALIVE_WAIT = 2000ms;     // for a kept connection's next request
constexpr auto HEAD_TIME = 2000ms;  // for a request's line and headers, from their first byte
constexpr size_t HEAD_BYTES = 16384;  // a request's line and headers; no request has a body
constexpr auto WRITE_WAIT = 5000ms;   // for each write to go out
constexpr auto ANSWER_TIME = 60s;     // for a whole answer but an event stream, from its request
// An answer that has taken longer is ended when a connection waits for a thread: a client
// that reads just enough to keep each write going would otherwise hold its thread.
constexpr auto SLOW_ANSWER = 1000ms;
// So is an answer whose write has waited this long for its client to read: clients that ask
// and never read, come faster than SLOW_ANSWER frees threads, would otherwise hold them all.
constexpr auto STALLED_WRITE = 100ms;
constexpr int REQUESTS_PER_CONNECTION = 100;
constexpr auto HEARTBEAT = 15s;  // a comment on an event stream that has had nothing to say

// The policy of every answer: the page's script and requests come from this server alone; the
// viewer may compile the inline WebAssembly of its decoder of compressed files.
constexpr const char* CONTENT_SECURITY_POLICY =
    "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; connect-src 'self'; "
    "style-src 'unsafe-inline'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

enum class ConnectionState {
    idle,       // waiting for a request: may be ended for a new connection
    reading,    // reading a request's head, which HEAD_TIME bounds
    answering,  // writing an answer: each write bounded by WRITE_WAIT, the whole by ANSWER_TIME
    streaming,  // an event stream, one of at most MAX_STREAMS
};

struct Connection {
    int socket = -1;
    ConnectionState state = ConnectionState::idle;
    Clock::time_point since;         // when it entered `state`
    std::atomic<bool> ended{false};  // its socket was shut down to end it
    // When its present write began to wait for the client to read, in Clock ticks; 0 while
    // no write waits.
    std::atomic<Clock::rep> write_waiting_since{0};
};

// The connections being served, so that one can be ended from another thread. A socket is
// shut down only while its connection is here, and closed only after it has left, under the
// mutex, so that ending never reaches a socket number that was given to another.
struct Registry {
    std::mutex mutex;
    std::vector<Connection*> connections;
    bool stopping = false;
    LiveBoard* board = nullptr;  // woken when a stream is ended
};

// The connection that the calling thread serves, for the handlers.
thread_local Connection* current_connection = nullptr;
// Set while a connection is to be closed at once, unserved.
thread_local bool refusing = false;

// Shuts the socket of `connection` down, which wakes its thread.
// Precondition: the caller holds registry->mutex and `connection` is registered.
void end_connection(Registry* registry, Connection* connection)
{
    if (connection->ended.exchange(true)) return;
    ::shutdown(connection->socket, SHUT_RDWR);
    if (connection->state == ConnectionState::streaming && registry->board) {
        // Under the board's mutex, so that a stream between its check and its wait still wakes.
        { const std::lock_guard lock(registry->board->mutex); }
        registry->board->changed.notify_all();
    }
}

// Ends the connection in `state` that has been in it longest, if it has been in it since
// before `before`; false when none is.
// Precondition: the caller holds registry->mutex.
bool end_oldest(Registry* registry, ConnectionState state,
                Clock::time_point before = Clock::time_point::max())
{
    Connection* oldest = nullptr;
    for (Connection* connection : registry->connections)
        if (connection->state == state && !connection->ended && connection->since < before &&
            (!oldest || connection->since < oldest->since))
            oldest = connection;
    if (oldest) end_connection(registry, oldest);
    return oldest != nullptr;
}

// Ends every answer whose write has waited for its client since before `before`; false when
// none has. All of them at once: under a flood of clients that never read, each newcomer would
// otherwise free one thread and take it itself, newest first, ahead of a normal client.
// Precondition: the caller holds registry->mutex.
bool end_stalled(Registry* registry, Clock::time_point before)
{
    bool ended = false;
    for (Connection* connection : registry->connections) {
        const Clock::rep waiting = connection->write_waiting_since;
        if (connection->state == ConnectionState::answering && !connection->ended &&
            waiting != 0 && waiting < before.time_since_epoch().count()) {
            end_connection(registry, connection);
            ended = true;
        }
    }
    return ended;
}

// Makes room for a connection that waits for a thread: ends the oldest idle connection, else
// the one that has been reading its request longest, else the answers whose writes have waited
// beyond STALLED_WRITE, else the oldest answer that has taken longer than SLOW_ANSWER.
void make_room(Registry* registry)
{
    const std::lock_guard lock(registry->mutex);
    const Clock::time_point now = Clock::now();
    if (!end_oldest(registry, ConnectionState::idle) &&
        !end_oldest(registry, ConnectionState::reading) &&
        !end_stalled(registry, now - STALLED_WRITE))
        end_oldest(registry, ConnectionState::answering, now - SLOW_ANSWER);
}

// Registers `connection`; false when the server is stopping.
bool admit(Registry* registry, Connection* connection)
{
    const std::lock_guard lock(registry->mutex);
    if (registry->stopping) return false;
    connection->since = Clock::now();
    registry->connections.push_back(connection);
    return true;
}

// Unregisters `connection` and closes its socket.
void close_connection(Registry* registry, Connection* connection)
{
    const std::lock_guard lock(registry->mutex);
    auto& connections = registry->connections;
    connections.erase(std::remove(connections.begin(), connections.end(), connection),
                      connections.end());
    ::shutdown(connection->socket, SHUT_RDWR);
    ::close(connection->socket);
}

// True when the client of `connection` has closed its side or sent something: a page's event
// stream sends nothing after its request, so either means the page has gone.
bool client_has_gone(const Connection* connection)
{
    pollfd entry{connection->socket, POLLIN | POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0;
}

// Puts `connection` in `state`; false, leaving it as it was, when it would be a stream beyond
// MAX_STREAMS. A new stream first ends those whose pages have gone, which the server would
// otherwise only learn at their next heartbeat. One beyond the bound is refused rather than
// ending the oldest, whose page would come back and end the next, without end.
bool set_state(Registry* registry, Connection* connection, ConnectionState state)
{
    const std::lock_guard lock(registry->mutex);
    if (state == ConnectionState::streaming) {
        size_t streams = 0;
        for (Connection* other : registry->connections) {
            if (other->state != ConnectionState::streaming || other->ended) continue;
            if (client_has_gone(other))
                end_connection(registry, other);
            else
                ++streams;
        }
        if (streams >= MAX_STREAMS) return false;
    }
    connection->state = state;
    connection->since = Clock::now();
    return true;
}

// Ends every connection and refuses new ones.
void stop_registry(Registry* registry)
{
    const std::lock_guard lock(registry->mutex);
    registry->stopping = true;
    for (Connection* connection : registry->connections) end_connection(registry, connection);
}

// Waits until `socket` is ready for `events` or `until` has passed; true when it is ready
// (a shut down or closed peer counts as ready to read: the read then ends it).
bool wait_for_socket(int socket, short events, Clock::time_point until)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - Clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, int(std::min<long long>(left.count(), 1000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// The stream of one connection, which bounds what cpp-httplib reads of a request: its head
// within HEAD_TIME of its first byte, and HEAD_BYTES of it; each write within WRITE_WAIT.
class ConnectionStream : public httplib::Stream {
public:
    explicit ConnectionStream(int socket) : socket_(socket) {}

    // Waits up to `wait` for the next request to begin; false when none does.
    bool wait_for_request(std::chrono::milliseconds wait)
    {
        return start_ < end_ || wait_for_socket(socket_, POLLIN, Clock::now() + wait);
    }

    // Starts the bounds of the next request's head and of its answer.
    void start_request()
    {
        deadline_ = Clock::now() + HEAD_TIME;
        answer_deadline_ = Clock::now() + ANSWER_TIME;
        head_bytes_ = 0;
    }

    bool is_readable() const override
    {
        return start_ < end_ || wait_for_socket(socket_, POLLIN, deadline_);
    }

    bool is_writable() const override
    {
        const bool streaming =
            current_connection && current_connection->state == ConnectionState::streaming;
        const Clock::time_point wait = Clock::now() + WRITE_WAIT;
        return wait_for_socket(socket_, POLLOUT, streaming ? wait : std::min(wait, answer_deadline_));
    }

    ssize_t read(char* ptr, size_t size) override
    {
        if (start_ == end_) {
            if (head_bytes_ >= HEAD_BYTES || !wait_for_socket(socket_, POLLIN, deadline_))
                return -1;
            ssize_t got;
            do got = ::recv(socket_, buffer_, std::min(sizeof buffer_, HEAD_BYTES - head_bytes_), 0);
            while (got < 0 && errno == EINTR);
            if (got <= 0) return -1;
            head_bytes_ += size_t(got);
            start_ = 0;
            end_ = size_t(got);
        }
        const size_t taken = std::min(size, end_ - start_);
        std::memcpy(ptr, buffer_ + start_, taken);
        start_ += taken;
        return ssize_t(taken);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        // Without blocking: what the socket takes now goes at once (the caller writes the
        // rest again), and a write that must wait for its client to read is marked while it
        // waits, so that it can be ended for a connection that waits for a thread.
        for (;;) {
            const ssize_t sent = ::send(socket_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent >= 0) return sent;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            if (current_connection)
                current_connection->write_waiting_since = Clock::now().time_since_epoch().count();
            const bool writable = is_writable();
            if (current_connection) current_connection->write_waiting_since = 0;
            if (!writable) return -1;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        address_of(::getpeername, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        address_of(::getsockname, ip, port);
    }

    socket_t socket() const override { return socket_; }

private:
    // The IPv4 address and port that `query` (getpeername or getsockname) gives.
    void address_of(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        char text[INET_ADDRSTRLEN] = "";
        if (query(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            address.sin_family == AF_INET)
            ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(address.sin_port);
    }

    int socket_;
    Clock::time_point deadline_ = Clock::now();
    Clock::time_point answer_deadline_ = Clock::now();
    size_t head_bytes_ = 0;
    char buffer_[4096];
    size_t start_ = 0;  // the unread bytes of buffer_ are [start_, end_)
    size_t end_ = 0;
};

// The threads that serve connections: MAX_CONNECTIONS of them, each one connection at a time.
// A connection that must wait for one makes room by ending an idle one (else the one that has
// been reading its request longest), and is served next; past MAX_WAITING, a new connection is
// closed at once.
class ConnectionPool : public httplib::TaskQueue {
public:
    explicit ConnectionPool(Registry* registry) : registry_(registry)
    {
        for (size_t k = 0; k < MAX_CONNECTIONS; ++k) threads_.emplace_back([this] { serve(); });
    }

    void enqueue(std::function<void()> task) override
    {
        std::unique_lock lock(mutex_);
        if (waiting_.size() >= MAX_WAITING) {
            lock.unlock();
            refusing = true;
            task();
            refusing = false;
            return;
        }
        waiting_.push_back(std::move(task));
        if (busy_ + waiting_.size() > threads_.size()) make_room(registry_);
        lock.unlock();
        ready_.notify_one();
    }

    void shutdown() override
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stop_registry(registry_);
        ready_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

private:
    // One thread: serves the waiting connections until shut down and none waits.
    void serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            // The newest first: under a flood of connections, the one that just came (a normal
            // client among them) is served while those that came before it wait.
            std::function<void()> task = std::move(waiting_.back());
            waiting_.pop_back();
            ++busy_;
            lock.unlock();
            task();
            lock.lock();
            --busy_;
        }
    }

    Registry* registry_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> waiting_;
    size_t busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// True when `host` (a Host header) names this server as 127.0.0.1, localhost or [::1] with its
// port: a page of any other name that reaches it (by a rebound name, say) is refused.
bool is_own_host(std::string host, int port)
{
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const std::string port_text = std::to_string(port);
    const size_t colon = host.rfind(':');
    if (colon == std::string::npos || host.compare(colon + 1, std::string::npos, port_text) != 0)
        return false;
    host.resize(colon);
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// The reason phrase of the statuses this server answers with.
const char* reason_of(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden: not this server's own name";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 503: return "Service Unavailable: as many pages as it serves follow this preview";
    default: return "Error";
    }
}

// Answers with `status` and its reason as plain text.
void answer_plainly(httplib::Response& response, int status)
{
    response.status = status;
    response.set_content(std::string(reason_of(status)) + "\n", "text/plain; charset=utf-8");
}

// Makes every answer whole, whatever Range the request asks for (as HTTP allows): cpp-httplib
// 0.11 reads past the end of a provided answer for a range that starts beyond it, and sends
// the whole answer once for each of a request's ranges, however many.
// Precondition: `request` has been read and not yet answered.
void answer_whole(httplib::Request& request)
{
    request.ranges.clear();
}

}  // namespace

// cpp-httplib's server, with each connection served here, through ConnectionStream, by the
// threads of ConnectionPool.
struct LiveServer : httplib::Server {
    Registry registry;
    LiveBoard* board = nullptr;
    std::string page;
    std::string script;
    int port = 0;
    std::thread listener;

    // Lets connections that arrive at once wait for the accepting thread: cpp-httplib listens
    // with a queue of 5, past which a new connection waits a second for the system to retry.
    void widen_listen_queue() { ::listen(svr_sock_, int(MAX_WAITING)); }

private:
    // Serves the requests of one connection, then closes it.
    bool process_and_close_socket(socket_t socket) override
    {
        Connection connection;
        connection.socket = socket;
        if (refusing || !admit(&registry, &connection)) {
            ::shutdown(socket, SHUT_RDWR);
            ::close(socket);
            return false;
        }
        current_connection = &connection;
        ConnectionStream stream(socket);
        for (int k = 0; k < REQUESTS_PER_CONNECTION && !connection.ended; ++k) {
            set_state(&registry, &connection, ConnectionState::idle);
            if (!stream.wait_for_request(k == 0 ? FIRST_REQUEST_WAIT : KEEP_ALIVE_WAIT)) break;
            set_state(&registry, &connection, ConnectionState::reading);
            stream.start_request();
            bool closed = false;
            if (!process_request(stream, k + 1 == REQUESTS_PER_CONNECTION, closed,
                                 answer_whole) ||
                closed)
                break;
        }
        current_connection = nullptr;
        close_connection(&registry, &connection);
        return true;
    }
};

namespace {

// Refuses every request that is not a GET or HEAD naming this server by its own name.
httplib::Server::HandlerResponse check_request(LiveServer* server,
                                               const httplib::Request& request,
                                               httplib::Response& response)
{
    if (current_connection)
        set_state(&server->registry, current_connection, ConnectionState::answering);
    if (request.method != "GET" && request.method != "HEAD") {
        response.set_header("Allow", "GET, HEAD");
        answer_plainly(response, 405);
        return httplib::Server::HandlerResponse::Handled;
    }
    if (request.get_header_value_count("Host") != 1 ||
        !is_own_host(request.get_header_value("Host"), server->port)) {
        answer_plainly(response, 403);
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

// Answers /terrain/K.glb: the last good .glb of input K.
void answer_terrain(LiveServer* server, const httplib::Request& request,
                    httplib::Response& response)
{
    const size_t k = std::stoul(request.matches[1].str());
    std::shared_ptr<const std::string> glb;
    {
        const std::lock_guard lock(server->board->mutex);
        if (k < server->board->terrains.size()) glb = server->board->terrains[k].glb;
    }
    if (!glb) return answer_plainly(response, 404);
    response.set_content_provider(
        glb->size(), "model/gltf-binary",
        [glb](size_t offset, size_t length, httplib::DataSink& sink) {
            return sink.write(glb->data() + offset, length);
        });
}

// Answers /events: the board's state now, then at every change, until the client goes, the
// connection is ended or the server stops.
void answer_events(LiveServer* server, httplib::Response& response)
{
    Connection* const connection = current_connection;
    if (connection && !set_state(&server->registry, connection, ConnectionState::streaming))
        return answer_plainly(response, 503);
    LiveBoard* const board = server->board;
    auto sent = std::make_shared<uint64_t>(0);  // the sequence number last sent
    response.set_chunked_content_provider(
        "text/event-stream", [board, connection, sent](size_t, httplib::DataSink& sink) {
            std::unique_lock lock(board->mutex);
            const auto over = [&] { return board->closing || (connection && connection->ended); };
            board->changed.wait_for(lock, HEARTBEAT,
                                    [&] { return over() || board->sequence != *sent; });
            if (over()) return false;
            if (board->sequence == *sent) {
                lock.unlock();
                return sink.write(": still here\n\n", 14);
            }
            *sent = board->sequence;
            const std::string event = "retry: 500\ndata: " + board_json(*board) + "\n\n";
            lock.unlock();
            return sink.write(event.data(), event.size());
        });
}

// Sets up the routes and bounds of `server`.
void set_up(LiveServer* server)
{
    server->registry.board = server->board;
    server->new_task_queue = [server] { return new ConnectionPool(&server->registry); };
    // SO_REUSEADDR alone: cpp-httplib's default of SO_REUSEPORT would let a second server take
    // the same port unseen.
    server->set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->set_payload_max_length(0);
    // What the answers' Keep-Alive header says; process_and_close_socket keeps to it.
    server->set_keep_alive_max_count(REQUESTS_PER_CONNECTION);
    server->set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(KEEP_ALIVE_WAIT).count());
    server->set_default_headers({{"Cache-Control", "no-store"},
                                 {"X-Content-Type-Options", "nosniff"},
                                 {"Referrer-Policy", "no-referrer"},
                                 {"Cross-Origin-Resource-Policy", "same-origin"},
                                 {"Content-Security-Policy", CONTENT_SECURITY_POLICY}});
    server->set_pre_routing_handler(
        [server](const httplib::Request& request, httplib::Response& response) {
            return check_request(server, request, response);
        });
    server->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) answer_plainly(response, response.status);
    });
    server->Get("/", [server](const httplib::Request&, httplib::Response& response) {
        response.set_content(server->page, "text/html; charset=utf-8");
    });
    server->Get("/live.js", [server](const httplib::Request&, httplib::Response& response) {
        response.set_content(server->script, "text/javascript; charset=utf-8");
    });
    server->Get("/events", [server](const httplib::Request&, httplib::Response& response) {
        answer_events(server, response);
    });
    server->Get(R"(/terrain/([0-9]{1,6})\.glb)",
                [server](const httplib::Request& request, httplib::Response& response) {
                    answer_terrain(server, request, response);
                });
}

}  // namespace

void LiveServerEnd::operator()(LiveServer* server) const
{
    close_board(server->board);
    server->stop();
    if (server->listener.joinable()) server->listener.join();
    delete server;
}

LiveServerHandle start_live_server(LiveBoard* board, std::string page, std::string script,
                                   int port, std::string* error)
{
    auto* server = new LiveServer;
    LiveServerHandle handle(server);
    server->board = board;
    server->page = std::move(page);
    server->script = std::move(script);
    set_up(server);
    if (port == 0) {
        server->port = server->bind_to_any_port("127.0.0.1");
    } else if (server->bind_to_port("127.0.0.1", port)) {
        server->port = port;
    }
    if (server->port <= 0) {
        *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                 std::strerror(errno);
        server->board = nullptr;
        handle.release();
        delete server;
        return nullptr;
    }
    server->widen_listen_queue();
    // The server's threads leave SIGINT and SIGTERM to the thread that waits for them.
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    server->listener = std::thread([server] { server->listen_after_bind(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return handle;
}

int live_server_port(const LiveServer& server)
{
    return server.port;
}
