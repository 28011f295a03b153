#pragma once

// Plain POSIX socket steps shared by the loopback relays of tests and benchmarks.

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace durnak::testing {

sockaddr_in loopbackAddress(std::uint16_t port);
// A socket listening on 127.0.0.1 at a free port, which is stored in `port`; throws
// std::runtime_error naming `who` when none can be made.
int listenOnLoopback(std::uint16_t& port, const char* who);
// A socket connected to 127.0.0.1:port, or -1.
int connectToLoopback(std::uint16_t port);
// Writes all bytes; false when the peer is gone.
bool sendAll(int fd, const char* data, std::size_t size);
// Small request/answer exchanges pass a relay without waiting for Nagle's algorithm.
void sendAtOnce(int fd);

// Listens on a free loopback port and serves each client on a thread of its own: the
// relays and proxies of tests and benchmarks. The client's socket belongs to the acceptor
// (closed when the handler returns); sockets a handler opens itself it hands to track(), so
// that stop() can shut them down and unblock the handler. stop() (also run on destruction)
// ends the accept loop, shuts every tracked socket down and joins every thread: call it
// first in the owner's destructor, before the state the handlers use goes away.
class LoopbackAcceptor {
public:
    using Handler = std::function<void(int client)>;
    LoopbackAcceptor(const char* who, Handler onClient);
    ~LoopbackAcceptor();
    LoopbackAcceptor(const LoopbackAcceptor&) = delete;
    LoopbackAcceptor& operator=(const LoopbackAcceptor&) = delete;

    void stop();
    std::uint16_t port() const { return port_; }
    int accepted() const { return accepted_.load(); }
    const std::atomic<bool>& stopping() const { return stopping_; }
    void track(int fd);
    void forget(int fd);

private:
    void acceptLoop();

    Handler onClient_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::mutex lock_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

} // namespace durnak::testing
