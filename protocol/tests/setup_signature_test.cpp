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

// The signed manifest: only the document as signed, under the dealer's key, gives a manifest,
// and only the setup it names matches it.
TEST(SetupManifest, OnlyTheSignedManifestChecksOutAndNamesOneSetup)
{
    const SigningKeyPair key = makeSigningKeyPair();
    const SigningKeyPair other = makeSigningKeyPair();
    const std::string setup = std::string("MZ\x90\0", 4) + std::string(5000, 'k');
    const SetupManifest manifest = manifestOf(setup, 42, "DurnakOtoSetup.exe");
    const std::string document = signManifest(manifest, key.secretKeyHex);

    const auto read = verifiedManifest(document, key.publicKeyHex);
    ASSERT_TRUE(read.has_value()) << document;
    EXPECT_EQ(read->version, 42);
    EXPECT_EQ(read->name, "DurnakOtoSetup.exe");
    EXPECT_EQ(read->size, setup.size());
    EXPECT_TRUE(matchesManifest(*read, setup));

    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string d = document;
        const auto at = d.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? d : d.replace(at, from.size(), to);
    };
    const std::string olderSigned = signManifest(manifestOf(setup, 41, "DurnakOtoSetup.exe"), key.secretKeyHex);
    const struct {
        const char* name;
        std::string document, publicKey;
    } refused[] = {
        {"version raised", replaced("version 42", "version 43"), key.publicKeyHex},
        {"name changed", replaced("name DurnakOtoSetup.exe", "name Baska.exe"), key.publicKeyHex},
        {"size changed", replaced("size " + std::to_string(setup.size()), "size 1"), key.publicKeyHex},
        {"hash changed", replaced("sha256 " + read->sha256Hex.substr(0, 2), "sha256 00"), key.publicKeyHex},
        {"a line added", replaced("sha256 ", "extra 1\nsha256 "), key.publicKeyHex},
        {"the older manifest's signature", document.substr(0, document.find("signature ")) +
                                                olderSigned.substr(olderSigned.find("signature ")),
         key.publicKeyHex},
        {"signature cut", document.substr(0, document.size() - 3) + "\n", key.publicKeyHex},
        {"no signature", document.substr(0, document.find("signature ")), key.publicKeyHex},
        {"the bare detached signature of old", signSetup(setup, key.secretKeyHex), key.publicKeyHex},
        {"another dealer's key", document, other.publicKeyHex},
        {"empty", "", key.publicKeyHex},
    };
    for (const auto& c : refused) EXPECT_FALSE(verifiedManifest(c.document, c.publicKey).has_value()) << c.name;

    std::string swapped = setup;
    swapped[100] ^= 0x01;
    EXPECT_FALSE(matchesManifest(*read, swapped));
    EXPECT_FALSE(matchesManifest(*read, setup + "x"));
    EXPECT_FALSE(matchesManifest(*read, setup.substr(1)));
    EXPECT_THROW(signManifest(manifestOf(setup, 1, "a\nversion 99"), key.secretKeyHex), std::runtime_error);
}

TEST(SetupSignature, MalformedSecretKeyIsRefused)
{
    EXPECT_THROW(signSetup("setup", "abc"), std::runtime_error);
    EXPECT_THROW(signSetup("setup", std::string(128, 'g')), std::runtime_error);
}

} // namespace
} // namespace durnak::protocol
