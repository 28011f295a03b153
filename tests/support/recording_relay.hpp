#pragma once

// A loopback relay that records everything a client sends, as the relay reads it, and
// passes it on to a plain port. Given a certificate it terminates TLS in front: with a
// certificate the client trusts it is the encrypted front of a plain test server, with one
// the client does not trust it is a man in the middle whose record shows what it could read.
// Without a certificate it is a wire tap between a client and an encrypted server.
// Plain C++ (POSIX sockets, OpenSSL, its own threads), so tests that block in their client
// calls can use it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback_socket.hpp"

namespace durnak::testing {

// A key pair and a certificate made at run time (nothing secret is ever committed).
struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
    // Base64 SHA-256 of the DER SubjectPublicKeyInfo: the pin of this key.
    std::string pinSha256;
    // Certificates a TLS front sends after this one (PEM, in order): a chain, or what a man
    // in the middle appends.
    std::string appendedPem;

    // A self-signed P-256 certificate for `commonName`, valid for "localhost" and 127.0.0.1
    // from an hour ago for `days` days (negative: already expired).
    static TestCertificate selfSigned(const std::string& commonName, int days = 30);

    // What an issued certificate is.
    struct Issue {
        bool authority = false;  // may sign certificates itself
        std::string names = "DNS:localhost,IP:127.0.0.1";
        int days = 30;
    };
    // A certificate signed by `issuer`'s key.
    static TestCertificate issuedBy(const TestCertificate& issuer, const std::string& commonName, Issue issue);

    // This certificate with `other` sent after it.
    TestCertificate appending(const TestCertificate& other) const;
};

class RecordingRelay {
public:
    RecordingRelay(std::uint16_t upstreamPort, std::optional<TestCertificate> tlsFront = std::nullopt);
    ~RecordingRelay();
    RecordingRelay(const RecordingRelay&) = delete;
    RecordingRelay& operator=(const RecordingRelay&) = delete;

    std::uint16_t port() const { return acceptor_->port(); }
    // Every byte clients sent, in the form the relay could read it (decrypted behind a TLS
    // front), and every byte that came back.
    std::string fromClients() const;
    std::string toClients() const;
    int accepted() const { return acceptor_->accepted(); }
    // TLS front: handshakes completed, and those that resumed an earlier session.
    int handshakes() const { return handshakes_.load(); }
    int resumed() const { return resumed_.load(); }

private:
    struct Tls;
    void relay(int client);

    std::uint16_t upstreamPort_;
    Tls* tls_ = nullptr;
    std::atomic<int> handshakes_{0};
    std::atomic<int> resumed_{0};
    mutable std::mutex lock_;
    std::string fromClients_;
    std::string toClients_;
    std::unique_ptr<LoopbackAcceptor> acceptor_;  // made last: its threads use the members above
};

} // namespace durnak::testing
