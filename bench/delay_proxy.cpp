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

void noDelay(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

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

struct DelayProxy::Link {
    int client = -1;
    int server = -1;
    std::thread up, down;
    ~Link()
    {
        if (client >= 0) ::shutdown(client, SHUT_RDWR);
        if (server >= 0) ::shutdown(server, SHUT_RDWR);
        if (up.joinable()) up.join();
        if (down.joinable()) down.join();
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }
};

DelayProxy::DelayProxy(std::uint16_t upstreamPort, std::chrono::milliseconds oneWay)
    : upstreamPort_(upstreamPort), oneWay_(oneWay)
{
    listener_ = durnak::testing::listenOnLoopback(port_, "delay proxy");
    acceptor_ = std::thread([this] { acceptLoop(); });
}

DelayProxy::~DelayProxy()
{
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    std::lock_guard guard(lock_);
    links_.clear();
}

void DelayProxy::acceptLoop()
{
    while (!stopping_) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) {
            if (stopping_) return;
            continue;
        }
        ++accepted_;
        // The client's first bytes could leave only after the handshake's round trip.
        const auto usable = Clock::now() + 2 * oneWay_;
        auto link = std::make_unique<Link>();
        link->client = client;
        link->server = durnak::testing::connectToLoopback(upstreamPort_);
        if (link->server < 0) continue;  // the link closes the client's side
        noDelay(link->client);
        noDelay(link->server);
        link->up = std::thread(pump, link->client, link->server, usable, oneWay_, std::cref(stopping_));
        link->down = std::thread(pump, link->server, link->client, Clock::time_point{}, oneWay_, std::cref(stopping_));
        std::lock_guard guard(lock_);
        links_.push_back(std::move(link));
    }
}

} // namespace durnak::bench
