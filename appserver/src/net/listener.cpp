#include "net/listener.hpp"

#include <memory>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "log.hpp"
#include "net/proxy_header.hpp"
#include "net/tls_context.hpp"
#include "ops/metrics.hpp"

namespace durnak::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

namespace {
// Busy answers in flight at most; beyond that a newcomer is simply closed.
constexpr std::size_t kMaxRejecting = 64;
// A proxy sends its header at once; a connection without one is not from the proxy we know.
constexpr auto kProxyHeaderTimeout = std::chrono::seconds(10);
}

Listener::Listener(asio::io_context& io, SessionEnvironment env, std::size_t maxConnections,
                   std::size_t maxPerAddress, std::string_view trustedProxies)
    : io_(io),
      acceptor_(io),
      env_(env),
      maxConnections_(maxConnections),
      maxPerAddress_(maxPerAddress),
      trustedProxies_(trustedProxies)
{
}

void Listener::reject(tcp::socket socket, const std::string& address, const char* text)
{
    if (rejecting_ >= kMaxRejecting) return;  // the socket closes with its destruction
    ++rejecting_;
    auto session = std::make_shared<Session>(stream(std::move(socket)), env_, address, [this](Session*) {
        --rejecting_;
        checkDrained();
    });
    session->startRejected(text);
}

CallStream Listener::stream(tcp::socket socket) const
{
    if (env_.tls) return CallStream(std::move(socket), env_.tls->current());
    return CallStream(std::move(socket));
}

std::uint16_t Listener::open(const std::string& address, std::uint16_t port)
{
    const tcp::endpoint endpoint(asio::ip::make_address(address), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    return acceptor_.local_endpoint().port();
}

void Listener::start()
{
    asio::co_spawn(io_, acceptLoop(), asio::detached);
}

void Listener::stop(std::function<void()> onDrained)
{
    stopping_ = true;
    onDrained_ = std::move(onDrained);
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    const std::vector<Session*> current(sessions_.begin(), sessions_.end());
    for (Session* session : current) session->requestStop();
    for (auto* waiting : awaitingHeader_) waiting->cancel();
    checkDrained();
}

void Listener::checkDrained()
{
    if (stopping_ && sessions_.empty() && rejecting_ == 0 && awaitingHeader_.empty() && onDrained_) std::exchange(onDrained_, nullptr)();
}

asio::awaitable<void> Listener::acceptLoop()
{
    asio::steady_timer pause(io_);
    while (acceptor_.is_open()) {
        auto [ec, socket] = co_await acceptor_.async_accept(asio::as_tuple(asio::use_awaitable));
        if (ec) {
            if (stopping_ || !acceptor_.is_open()) break;
            // Out of descriptors or buffers: wait for connections to end instead of spinning.
            logWarning("accept failed: " + ec.message());
            pause.expires_after(std::chrono::milliseconds(100));
            co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
            continue;
        }
        if (stopping_) break;

        const std::string address = peerAddress(socket);
        if (sessions_.size() + awaitingHeader_.size() >= maxConnections_) {
            reject(std::move(socket), address, "Sunucu şu anda çok yoğun. Lütfen biraz sonra tekrar deneyin.");
            continue;
        }
        if (trustedProxies_.allows(address)) asio::co_spawn(io_, admitProxied(std::move(socket)), asio::detached);
        else admit(std::move(socket), address);
    }
}

asio::awaitable<void> Listener::admitProxied(tcp::socket socket)
{
    beast::tcp_stream waiting(std::move(socket));
    awaitingHeader_.insert(&waiting);
    const auto client = co_await readProxyHeader(waiting, kProxyHeaderTimeout);
    awaitingHeader_.erase(&waiting);
    if (!client && !stopping_) logWarning("connection from proxy " + peerAddress(waiting.socket()) + " without a valid PROXY header; closed");
    if (client && !stopping_) admit(waiting.release_socket(), *client);
    checkDrained();
}

void Listener::admit(tcp::socket socket, std::string address)
{
    if (perAddress_[address] >= maxPerAddress_) {
        if (perAddress_[address] == 0) perAddress_.erase(address);
        reject(std::move(socket), address,
               "Bu adresten açık bağlantı sayısı sınırda. Lütfen biraz sonra tekrar deneyin.");
        return;
    }
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    ++perAddress_[address];
    if (env_.metrics) env_.metrics->connectionOpened();
    auto session = std::make_shared<Session>(stream(std::move(socket)), env_, address,
                                             [this, address](Session* ended) {
                                                 if (env_.metrics) env_.metrics->connectionClosed();
                                                 sessions_.erase(ended);
                                                 if (auto it = perAddress_.find(address);
                                                     it != perAddress_.end() && --it->second == 0)
                                                     perAddress_.erase(it);
                                                 checkDrained();
                                             });
    sessions_.insert(session.get());
    session->start();
}

} // namespace durnak::server
