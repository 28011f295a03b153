#include "durnak/protocol/setup_signature.hpp"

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

} // namespace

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
