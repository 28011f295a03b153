#pragma once

// Ed25519 signatures of the published setup program: the dealer signs it with a key kept
// outside the database, and the client runs a downloaded setup only when the signature
// checks out against the public key built into it. Keys travel as lower-case hex.
//
// What is signed is a manifest naming the version the setup installs, its file name, size
// and SHA-256: a setup signed once cannot be handed out again as another version, and a
// client refuses a version not newer than its own (no rollback to a weaker program).

#include <cstdint>
#include <optional>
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

// What the dealer's signature vouches for.
struct SetupManifest {
    int version = 0;
    std::string name;
    std::uint64_t size = 0;
    std::string sha256Hex;  // 64 lower-case hex digits
};

// The manifest of `content` published as `name` for `version`.
SetupManifest manifestOf(std::string_view content, int version, std::string name);

// The published document: the manifest's lines, then "signature <hex>" over them. Throws
// std::runtime_error on a malformed key or a name with a line break.
std::string signManifest(const SetupManifest& manifest, std::string_view secretKeyHex);

// The manifest of a document that is exactly what signManifest writes and whose signature
// checks out under `publicKeyHex`; nothing otherwise.
std::optional<SetupManifest> verifiedManifest(std::string_view document, std::string_view publicKeyHex);

// Whether `content` is the setup the manifest names: its size and SHA-256.
bool matchesManifest(const SetupManifest& manifest, std::string_view content);

} // namespace durnak::protocol
