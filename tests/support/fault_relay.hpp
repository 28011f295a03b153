#pragma once

// A loopback relay in front of the real server that loses an answer on cue: once a client
// has sent bytes containing `marker`, the relay passes the request on, waits for the
// server's answer, drops it and closes the client's side, as a connection cut after the
// request bytes. Only the first such connection is cut; everything else passes unchanged.
// Plain C++ (POSIX sockets, its own threads), so tests that block in their client calls
// can use it.

#include <atomic>
#include <cstdint>
#include <string>

#include "loopback_socket.hpp"

namespace durnak::testing {

class FaultRelay {
public:
    FaultRelay(std::uint16_t upstreamPort, std::string marker);
    ~FaultRelay() { acceptor_.stop(); }
    FaultRelay(const FaultRelay&) = delete;
    FaultRelay& operator=(const FaultRelay&) = delete;

    std::uint16_t port() const { return acceptor_.port(); }
    // Answers dropped so far.
    int cuts() const { return cuts_.load(); }
    // Client connections accepted so far.
    int accepted() const { return acceptor_.accepted(); }

private:
    void relay(int client);

    std::uint16_t upstreamPort_;
    std::string marker_;
    std::atomic<bool> armed_{true};
    std::atomic<int> cuts_{0};
    LoopbackAcceptor acceptor_;  // last: its threads use the members above
};

} // namespace durnak::testing
