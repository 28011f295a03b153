#include "fault_relay.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace durnak::testing {

FaultRelay::FaultRelay(std::uint16_t upstreamPort, std::string marker)
    : upstreamPort_(upstreamPort), marker_(std::move(marker)),
      acceptor_("relay", [this](int client) { relay(client); })
{
}

void FaultRelay::relay(int client)
{
    const int server = connectToLoopback(upstreamPort_);
    if (server < 0) return;
    acceptor_.track(server);
    std::string seen;       // the client's latest bytes, enough to find a marker split across reads
    bool cutting = false;   // the marked request went on; its answer is to be lost
    std::string answer;     // the server's bytes since then
    char buffer[65536];
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    while (!acceptor_.stopping()) {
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
    acceptor_.forget(server);
    ::close(server);
}

} // namespace durnak::testing
