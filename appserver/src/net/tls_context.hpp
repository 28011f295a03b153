#pragma once

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <boost/asio/ssl/context.hpp>

namespace durnak::server {

// A certificate or key that cannot be used; the text names the file and the reason.
class TlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server side of TLS for the call port and the web endpoints: TLS 1.2 and 1.3 only, AEAD
// cipher suites with forward secrecy, no compression or renegotiation, and resumption
// (tickets and a session cache) so that a connection per call stays cheap.
//
// reload() reads the pair again (a renewed certificate); a connection takes the context
// current when it starts and keeps it, so open connections are never disturbed and only
// new handshakes see the new pair. A pair that does not load leaves the current one in use.
class TlsContext {
public:
    // Loads the pair; throws TlsError naming the file and what is wrong with it.
    TlsContext(std::string certificatePath, std::string keyPath);

    std::shared_ptr<boost::asio::ssl::context> current() const;
    // Loads the files again. Throws TlsError and keeps the current pair when they do not load.
    void reload();

    const std::string& certificatePath() const { return certificatePath_; }

private:
    std::string certificatePath_;
    std::string keyPath_;
    mutable std::mutex mutex_;
    std::shared_ptr<boost::asio::ssl::context> current_;
};

// A context for the pair, built as TlsContext builds it (tests and benchmarks use it too).
std::shared_ptr<boost::asio::ssl::context> makeServerTlsContext(const std::string& certificatePath,
                                                                const std::string& keyPath);

} // namespace durnak::server
