#pragma once

#include <memory>
#include <optional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>

namespace durnak::server {

// The byte stream of a call connection: TLS over the socket when the server has a
// certificate, the bare socket otherwise. Reads and writes go through it; closing,
// cancelling and half-closing act on the socket underneath.
class CallStream {
public:
    using Socket = boost::asio::ip::tcp::socket;
    using TlsStream = boost::asio::ssl::stream<Socket>;

    explicit CallStream(Socket socket) : plain_(std::move(socket)) {}
    // Keeps the context: the connection goes on with the pair it started with, even after a reload.
    CallStream(Socket socket, std::shared_ptr<boost::asio::ssl::context> context)
        : plain_(socket.get_executor()), context_(std::move(context))
    {
        tls_.emplace(std::move(socket), *context_);
    }

    bool encrypted() const { return tls_.has_value(); }
    Socket& socket() { return tls_ ? tls_->next_layer() : plain_; }
    TlsStream& tls() { return *tls_; }

    template <class Buffer, class Token>
    auto asyncReadSome(const Buffer& buffer, Token&& token)
    {
        return tls_ ? tls_->async_read_some(buffer, std::forward<Token>(token))
                    : plain_.async_read_some(buffer, std::forward<Token>(token));
    }

    template <class Buffer, class Token>
    auto asyncWrite(const Buffer& buffer, Token&& token)
    {
        return tls_ ? boost::asio::async_write(*tls_, buffer, std::forward<Token>(token))
                    : boost::asio::async_write(plain_, buffer, std::forward<Token>(token));
    }

private:
    Socket plain_;
    std::shared_ptr<boost::asio::ssl::context> context_;
    std::optional<TlsStream> tls_;
};

} // namespace durnak::server
