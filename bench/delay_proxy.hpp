#pragma once

// A loopback TCP proxy that makes a fast link look far away: every byte reaches the other
// side `oneWay` later, and a new connection can carry its first bytes only one round trip
// after it was accepted (the TCP handshake a real line would cost; loopback completes it at
// once). Plain POSIX sockets and threads of its own, so blocking clients can use it.

#include <chrono>
#include <cstdint>

#include "loopback_socket.hpp"

namespace durnak::bench {

class DelayProxy {
public:
    DelayProxy(std::uint16_t upstreamPort, std::chrono::milliseconds oneWay);
    ~DelayProxy() { acceptor_.stop(); }
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    std::uint16_t port() const { return acceptor_.port(); }
    // Client connections accepted so far.
    int accepted() const { return acceptor_.accepted(); }

private:
    // Carries one client's connection both ways until either side ends.
    void link(int client);

    std::uint16_t upstreamPort_;
    std::chrono::milliseconds oneWay_;
    durnak::testing::LoopbackAcceptor acceptor_;  // last: its threads use the members above
};

} // namespace durnak::bench
