#include "durnak/protocol/setup_signature.hpp"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

#include <sodium.h>

namespace durnak::protocol {

namespace {

void initSodium()
{
    if (sodium_init() < 0) throw std::runtime_error("libsodium başlatılamadı");
}

std::string toHex(const unsigned char* bytes, std::size_t size)
{
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

std::optional<std::vector<unsigned char>> fromHex(std::string_view hex, std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    std::size_t used = 0;
    const char* end = nullptr;
    if (hex.size() != size * 2 ||
        sodium_hex2bin(bytes.data(), bytes.size(), hex.data(), hex.size(), nullptr, &used, &end) != 0 ||
        used != size || end != hex.data() + hex.size())
        return std::nullopt;
    return bytes;
}

constexpr std::string_view kManifestHead = "durnak-setup-manifest 1\n";
constexpr std::string_view kSignatureLabel = "signature ";

std::string sha256Hex(std::string_view content)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(content.data()), content.size());
    return toHex(digest, sizeof digest);
}

std::string manifestText(const SetupManifest& m)
{
    return std::string(kManifestHead) + "version " + std::to_string(m.version) + "\nname " + m.name + "\nsize " +
           std::to_string(m.size) + "\nsha256 " + m.sha256Hex + "\n";
}

// The value of line `label` at `at`, moving `at` past the line; nothing when another line is there.
std::optional<std::string_view> field(std::string_view text, std::size_t& at, std::string_view label)
{
    if (text.substr(at, label.size()) != label || text.substr(at + label.size(), 1) != " ") return std::nullopt;
    const std::size_t start = at + label.size() + 1;
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos || end == start) return std::nullopt;
    at = end + 1;
    return text.substr(start, end - start);
}

template <class Number>
std::optional<Number> number(std::string_view digits)
{
    Number value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.starts_with('0')) return std::nullopt;
    return value;
}

std::optional<SetupManifest> parseManifest(std::string_view text)
{
    if (!text.starts_with(kManifestHead)) return std::nullopt;
    std::size_t at = kManifestHead.size();
    const auto version = field(text, at, "version");
    const auto name = field(text, at, "name");
    const auto size = field(text, at, "size");
    const auto hash = field(text, at, "sha256");
    if (!version || !name || !size || !hash || at != text.size()) return std::nullopt;
    SetupManifest m;
    const auto v = number<int>(*version);
    const auto n = number<std::uint64_t>(*size);
    if (!v || *v <= 0 || !n) return std::nullopt;
    m.version = *v;
    m.size = *n;
    m.name = std::string(*name);
    m.sha256Hex = std::string(*hash);
    if (!fromHex(m.sha256Hex, crypto_hash_sha256_BYTES) || manifestText(m) != text) return std::nullopt;
    return m;
}

} // namespace

SetupManifest manifestOf(std::string_view content, int version, std::string name)
{
    initSodium();
    return {version, std::move(name), content.size(), sha256Hex(content)};
}

std::string signManifest(const SetupManifest& manifest, std::string_view secretKeyHex)
{
    if (manifest.name.empty() || manifest.name.find_first_of("\r\n") != std::string::npos || manifest.version <= 0)
        throw std::runtime_error("kurulum bildirimi geçersiz");
    const std::string text = manifestText(manifest);
    const std::string signature = signSetup(text, secretKeyHex);
    return text + std::string(kSignatureLabel) +
           toHex(reinterpret_cast<const unsigned char*>(signature.data()), signature.size()) + "\n";
}

std::optional<SetupManifest> verifiedManifest(std::string_view document, std::string_view publicKeyHex)
{
    const std::size_t label = document.rfind(std::string("\n") + std::string(kSignatureLabel));
    if (label == std::string_view::npos) return std::nullopt;
    const std::string_view text = document.substr(0, label + 1);
    std::string_view hex = document.substr(label + 1 + kSignatureLabel.size());
    if (!hex.ends_with('\n')) return std::nullopt;
    hex.remove_suffix(1);
    const auto signature = fromHex(hex, crypto_sign_BYTES);
    if (!signature) return std::nullopt;
    if (!verifySetup(text, std::string_view(reinterpret_cast<const char*>(signature->data()), signature->size()),
                     publicKeyHex))
        return std::nullopt;
    return parseManifest(text);
}

bool matchesManifest(const SetupManifest& manifest, std::string_view content)
{
    if (sodium_init() < 0 || content.size() != manifest.size) return false;
    const std::string actual = sha256Hex(content);
    return manifest.sha256Hex.size() == actual.size() &&
           sodium_memcmp(actual.data(), manifest.sha256Hex.data(), actual.size()) == 0;
}

SigningKeyPair makeSigningKeyPair()
{
    initSodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    SigningKeyPair pair{toHex(pk, sizeof pk), toHex(sk, sizeof sk)};
    sodium_memzero(sk, sizeof sk);
    return pair;
}

std::string signSetup(std::string_view content, std::string_view secretKeyHex)
{
    initSodium();
    auto sk = fromHex(secretKeyHex, crypto_sign_SECRETKEYBYTES);
    if (!sk) throw std::runtime_error("imza anahtarı geçersiz");
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(content.data()), content.size(), sk->data());
    sodium_memzero(sk->data(), sk->size());
    return signature;
}

bool verifySetup(std::string_view content, std::string_view signature, std::string_view publicKeyHex)
{
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES) return false;
    const auto pk = fromHex(publicKeyHex, crypto_sign_PUBLICKEYBYTES);
    if (!pk) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                                       pk->data()) == 0;
}

} // namespace durnak::protocol
