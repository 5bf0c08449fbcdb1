/*
 * An accept thread hands each connection to a worker thread of its own. The worker reads requests
 * one after another over that connection, passes each to the current handler and writes back its
 * answer. The handler, the request log and the worker list share one mutex, while the request and
 * connection counts are atomics read without it. stop(), which the destructor also calls, sets the
 * flag that both loops poll every 50 ms, then joins every thread.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 (a free port) for tile tests and
// benchmarks: each request is answered by a handler that may delay, fail,
// send a page, send too much, answer 304 or close the connection.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trek::testing {

struct LoopbackRequest {
    std::string path;
    std::string headers;  // raw header block, lower-cased names kept as sent
    // The search runs on a lowercased copy, but the value is cut from the original; this works
    // because tolower keeps every index in place. The block starts with "\r\n", so the first
    // header also follows a newline. An absent header gives an empty string.
    std::string header(const std::string& name) const {
        // Case-insensitive search for "name:" at a line start.
        std::string lower = headers, key = name + ":";
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
        size_t at = lower.find("\n" + key);
        if (at == std::string::npos) return {};
        at += key.size() + 1;
        // head keeps the CRLF of its last line, so each header value ends at a '\r'.
        size_t end = headers.find('\r', at);
        std::string v = headers.substr(at, end - at);
        while (!v.empty() && v.front() == ' ') v.erase(0, 1);
        return v;
    }
};

// The defaults answer 200 with a PNG content type and an empty body. delayMs waits before
// answering, and closeWithoutAnswer drops the connection with no reply.
struct LoopbackResponse {
    int status = 200;
    std::string contentType = "image/png";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    int delayMs = 0;
    bool closeWithoutAnswer = false;
};

class LoopbackTileServer {
public:
    using Handler = std::function<LoopbackResponse(const LoopbackRequest&)>;

    // Binding to port 0 lets the system choose a free port, which getsockname reads back. The
    // accept thread starts only after listen_ and port_ are set.
    explicit LoopbackTileServer(Handler handler) : handler_(std::move(handler)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 64);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackTileServer() { stop(); }

    void stop() {
        // exchange makes the rest run once, whether stop is called by a test or by the destructor.
        if (stopping_.exchange(true)) return;
        ::shutdown(listen_, SHUT_RDWR);
        acceptor_.join();
        ::close(listen_);
        // The accept thread is already joined, so no worker can be added while the list is taken.
        // Workers are joined outside the lock because serve takes the same mutex.
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& t : workers) t.join();
    }

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }
    int connections() const { return connections_; }
    std::vector<LoopbackRequest> log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    void setHandler(Handler h) {
        std::lock_guard lock(mutex_);
        handler_ = std::move(h);
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd p{listen_, POLLIN, 0};
            // The 50 ms poll lets the loop see stopping_ instead of blocking in accept.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++connections_;
            std::lock_guard lock(mutex_);
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        std::string buffer;
        char chunk[4096];
        // One pass per request on a kept-alive connection.
        while (!stopping_) {
            size_t end;
            // Reads until a blank line ends the header block; request bodies are never read.
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 50) == 0) {
                    if (stopping_) break;
                    continue;
                }
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    ::close(fd);
                    return;
                }
                buffer.append(chunk, size_t(n));
            }
            if (stopping_) break;
            LoopbackRequest req;
            // head keeps the last CRLF for header(). The erase also drops the blank line, leaving
            // any request sent right behind it in buffer.
            const std::string head = buffer.substr(0, end + 2);
            buffer.erase(0, end + 4);
            // The path is the text between the first two spaces, so "GET /5/1/2.png HTTP/1.1"
            // gives /5/1/2.png.
            const size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
            req.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
            req.headers = head.substr(head.find("\r\n"));
            // The handler is copied under the lock and called outside it, so a setHandler during a
            // slow answer takes effect from the next request.
            Handler handler;
            {
                std::lock_guard lock(mutex_);
                log_.push_back(req);
                handler = handler_;
            }
            ++requests_;
            LoopbackResponse r = handler(req);
            // Waits in steps of at most 5 ms so that stop() need not sit out a long delay.
            for (int waited = 0; waited < r.delayMs && !stopping_; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5, r.delayMs - waited)));
            if (r.closeWithoutAnswer) break;
            // Content-Length always gives the body size, but a 304 answer sends no body.
            std::string out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: " + r.contentType +
                              "\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\n";
            for (auto& [k, v] : r.headers) out += k + ": " + v + "\r\n";
            out += "\r\n";
            if (r.status != 304) out += r.body;
            size_t sent = 0;
            while (sent < out.size()) {
                // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE.
                const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
        }
        ::close(fd);
    }

    Handler handler_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> connections_{0};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::vector<LoopbackRequest> log_;
};

}  // namespace trek::testing
