#pragma once

// Plain POSIX socket steps shared by the loopback relays of tests and benchmarks.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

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

} // namespace durnak::testing
