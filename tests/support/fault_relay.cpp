#include "fault_relay.hpp"

#include "loopback_socket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "loopback_socket.hpp"

namespace durnak::testing {

FaultRelay::FaultRelay(std::uint16_t upstreamPort, std::string marker)
    : upstreamPort_(upstreamPort), marker_(std::move(marker))
{
    listener_ = listenOnLoopback(port_, "relay");
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FaultRelay::~FaultRelay()
{
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    {
        std::lock_guard guard(lock_);
        for (const int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : threads_) t.join();
}

void FaultRelay::acceptLoop()
{
    while (!stopping_) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            if (stopping_) return;
            continue;
        }
        ++accepted_;
        sendAtOnce(client);
        std::lock_guard guard(lock_);
        threads_.emplace_back([this, client] { relay(client); });
    }
}

void FaultRelay::relay(int client)
{
    const int server = connectToLoopback(upstreamPort_);
    if (server < 0) {
        ::close(client);
        return;
    }
    {
        std::lock_guard guard(lock_);
        sockets_.push_back(client);
        sockets_.push_back(server);
    }
    std::string seen;       // the client's latest bytes, enough to find a marker split across reads
    bool cutting = false;   // the marked request went on; its answer is to be lost
    std::string answer;     // the server's bytes since then
    char buffer[65536];
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (!stopping_) {
        if (::poll(fds, 2, 200) < 0) break;
        if (fds[0].revents) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0 || !sendAll(server, buffer, static_cast<std::size_t>(n))) break;
            if (!cutting && armed_) {
                seen.append(buffer, static_cast<std::size_t>(n));
                if (seen.find(marker_) != std::string::npos) {
                    bool expected = true;
                    cutting = armed_.compare_exchange_strong(expected, false);
                }
                if (seen.size() > marker_.size()) seen.erase(0, seen.size() - marker_.size());
            }
        }
        if (fds[1].revents) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            if (cutting) {
                // The hello may travel with the marked call, and its welcome comes first: pass
                // that on, and lose only the answer to the call itself. The server has
                // finished the call by the time it writes that answer.
                answer.append(buffer, static_cast<std::size_t>(n));
                if (answer.find("\"op\":\"result\"") != std::string::npos ||
                    answer.find("\"op\":\"error\"") != std::string::npos) {
                    ++cuts_;
                    break;
                }
            }
            if (!sendAll(client, buffer, static_cast<std::size_t>(n))) break;
        }
    }
    {
        std::lock_guard guard(lock_);
        sockets_.erase(std::remove_if(sockets_.begin(), sockets_.end(),
                                      [&](int fd) { return fd == client || fd == server; }),
                       sockets_.end());
    }
    ::close(client);
    ::close(server);
}

} // namespace durnak::testing
