#pragma once

// Ed25519 signatures of the published setup program: the dealer signs it with a key kept
// outside the database, and the client runs a downloaded setup only when the signature
// checks out against the public key built into it. Keys travel as lower-case hex.

#include <string>
#include <string_view>

namespace durnak::protocol {

struct SigningKeyPair {
    std::string publicKeyHex;  // 32 bytes
    std::string secretKeyHex;  // 64 bytes (seed and public key)
};

SigningKeyPair makeSigningKeyPair();

// The detached signature (64 bytes) of `content`. Throws std::runtime_error on a malformed key.
std::string signSetup(std::string_view content, std::string_view secretKeyHex);

// True only when `signature` is a valid signature of `content` under `publicKeyHex`; a
// malformed or empty key is never valid.
bool verifySetup(std::string_view content, std::string_view signature, std::string_view publicKeyHex);

} // namespace durnak::protocol
