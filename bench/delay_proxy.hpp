#pragma once

// A loopback TCP proxy that makes a fast link look far away: every byte reaches the other
// side `oneWay` later, and a new connection can carry its first bytes only one round trip
// after it was accepted (the TCP handshake a real line would cost; loopback completes it at
// once). Plain POSIX sockets and threads of its own, so blocking clients can use it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace durnak::bench {

class DelayProxy {
public:
    DelayProxy(std::uint16_t upstreamPort, std::chrono::milliseconds oneWay);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    std::uint16_t port() const { return port_; }
    // Client connections accepted so far.
    int accepted() const { return accepted_.load(); }

private:
    struct Link;
    void acceptLoop();

    std::uint16_t upstreamPort_;
    std::chrono::milliseconds oneWay_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::mutex lock_;
    std::vector<std::unique_ptr<Link>> links_;
    std::thread acceptor_;
};

} // namespace durnak::bench
