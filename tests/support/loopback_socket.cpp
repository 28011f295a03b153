#include "loopback_socket.hpp"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace durnak::testing {

sockaddr_in loopbackAddress(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int listenOnLoopback(std::uint16_t& port, const char* who)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0) throw std::runtime_error(std::string(who) + ": no socket");
    sockaddr_in a = loopbackAddress(0);
    socklen_t size = sizeof a;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        ::close(listener);
        throw std::runtime_error(std::string(who) + ": cannot listen");
    }
    port = ntohs(a.sin_port);
    return listener;
}

int connectToLoopback(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopbackAddress(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
        sendAtOnce(fd);
        return fd;
    }
    if (fd >= 0) ::close(fd);
    return -1;
}

bool sendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void sendAtOnce(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

LoopbackAcceptor::LoopbackAcceptor(const char* who, Handler onClient) : onClient_(std::move(onClient))
{
    listener_ = listenOnLoopback(port_, who);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackAcceptor::~LoopbackAcceptor()
{
    stop();
    ::close(listener_);
}

void LoopbackAcceptor::stop()
{
    if (stopping_.exchange(true)) return;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(lock_);
        for (const int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
        threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
}

void LoopbackAcceptor::track(int fd)
{
    std::lock_guard guard(lock_);
    sockets_.push_back(fd);
    if (stopping_) ::shutdown(fd, SHUT_RDWR);  // opened while stopping: end it at once
}

void LoopbackAcceptor::forget(int fd)
{
    std::lock_guard guard(lock_);
    sockets_.erase(std::remove(sockets_.begin(), sockets_.end(), fd), sockets_.end());
}

void LoopbackAcceptor::acceptLoop()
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
        sockets_.push_back(client);
        threads_.emplace_back([this, client] {
            onClient_(client);
            forget(client);
            ::close(client);
        });
    }
}

} // namespace durnak::testing
