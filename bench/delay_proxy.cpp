#include "delay_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>

#include "loopback_socket.hpp"

namespace durnak::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Moves bytes from `from` to `to`, each chunk held until `earliest` has passed and then
// `oneWay` after it arrived. Ends at end of input (passing the end on) or on a broken side.
void pump(int from, int to, Clock::time_point earliest, std::chrono::milliseconds oneWay,
          const std::atomic<bool>& stopping)
{
    std::deque<std::pair<Clock::time_point, std::string>> waiting;
    bool ended = false;
    char buffer[65536];
    while (!stopping) {
        const auto now = Clock::now();
        while (!waiting.empty() && waiting.front().first <= now) {
            if (!durnak::testing::sendAll(to, waiting.front().second.data(), waiting.front().second.size())) return;
            waiting.pop_front();
        }
        if (ended && waiting.empty()) {
            ::shutdown(to, SHUT_WR);
            return;
        }
        int wait = 200;
        if (!waiting.empty())
            wait = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(waiting.front().first - now).count());
        if (ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            continue;
        }
        pollfd p{from, POLLIN, 0};
        if (::poll(&p, 1, std::max(wait, 0)) < 0) return;
        if (!p.revents) continue;
        const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ended = true;
            continue;
        }
        const auto arrived = std::max(Clock::now(), earliest);
        waiting.emplace_back(arrived + oneWay, std::string(buffer, static_cast<std::size_t>(n)));
    }
}

} // namespace

DelayProxy::DelayProxy(std::uint16_t upstreamPort, std::chrono::milliseconds oneWay)
    : upstreamPort_(upstreamPort), oneWay_(oneWay), acceptor_("delay proxy", [this](int client) { link(client); })
{
}

void DelayProxy::link(int client)
{
    // The client's first bytes could leave only after the handshake's round trip.
    const auto usable = Clock::now() + 2 * oneWay_;
    const int server = durnak::testing::connectToLoopback(upstreamPort_);
    if (server < 0) return;
    acceptor_.track(server);
    std::thread down(pump, server, client, Clock::time_point{}, oneWay_, std::cref(acceptor_.stopping()));
    pump(client, server, usable, oneWay_, acceptor_.stopping());
    down.join();
    acceptor_.forget(server);
    ::close(server);
}

} // namespace durnak::bench
