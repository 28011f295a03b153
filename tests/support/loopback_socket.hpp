#pragma once

// The socket pieces the loopback relays of the tests share (POSIX).

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

namespace durnak::testing {

sockaddr_in loopbackAddress(std::uint16_t port);
// Writes all of it; false when the peer is gone.
bool sendAll(int fd, const char* data, std::size_t size);
// A socket listening on a free loopback port; throws std::runtime_error when there is none.
int listenOnLoopback(std::uint16_t& port);
// A socket connected to the loopback port, or -1.
int connectToLoopback(std::uint16_t port);
// Small request/answer exchanges pass a relay without waiting for Nagle's algorithm.
void sendAtOnce(int fd);

} // namespace durnak::testing
