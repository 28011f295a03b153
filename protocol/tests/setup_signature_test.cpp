// Setup signatures as the update relies on them (also where libsodium is cross-built for
// Windows): a signed setup checks out; any other content, signature or key does not.

#include "durnak/protocol/setup_signature.hpp"

#include <gtest/gtest.h>

#include <string>

namespace durnak::protocol {
namespace {

TEST(SetupSignature, OnlyTheSignedSetupUnderItsKeyChecksOut)
{
    const SigningKeyPair key = makeSigningKeyPair();
    const SigningKeyPair other = makeSigningKeyPair();
    ASSERT_EQ(key.publicKeyHex.size(), 64u);
    const std::string setup = std::string("MZ\x90\0", 4) + std::string(100000, 'x') + "son";
    const std::string signature = signSetup(setup, key.secretKeyHex);
    ASSERT_EQ(signature.size(), 64u);
    EXPECT_TRUE(verifySetup(setup, signature, key.publicKeyHex));

    std::string flipped = setup;
    flipped[flipped.size() / 2] ^= 0x01;
    std::string badSignature = signature;
    badSignature[0] ^= 0x01;
    struct Case {
        const char* name;
        std::string content, signature, publicKey;
    };
    const Case refused[] = {
        {"one bit of the setup changed", flipped, signature, key.publicKeyHex},
        {"setup cut short", setup.substr(0, setup.size() - 1), signature, key.publicKeyHex},
        {"setup grown", setup + "\n", signature, key.publicKeyHex},
        {"signature changed", setup, badSignature, key.publicKeyHex},
        {"signature cut short", setup, signature.substr(0, 63), key.publicKeyHex},
        {"no signature", setup, "", key.publicKeyHex},
        {"another dealer's key", setup, signature, other.publicKeyHex},
        {"empty key", setup, signature, ""},
        {"key not hex", setup, signature, std::string(64, 'z')},
        {"key cut short", setup, signature, key.publicKeyHex.substr(0, 62)},
    };
    for (const Case& c : refused) EXPECT_FALSE(verifySetup(c.content, c.signature, c.publicKey)) << c.name;
}

TEST(SetupSignature, MalformedSecretKeyIsRefused)
{
    EXPECT_THROW(signSetup("setup", "abc"), std::runtime_error);
    EXPECT_THROW(signSetup("setup", std::string(128, 'g')), std::runtime_error);
}

} // namespace
} // namespace durnak::protocol
