// The one form of user names and passwords: what the sign-in window sends, what the server
// stores and compares, what the admin tool accepts.

#include <gtest/gtest.h>

#include "durnak/protocol/credentials.hpp"

namespace durnak::protocol {
namespace {

TEST(Credentials, SignInTextIsWhatTheWindowSends)
{
    struct Case {
        const char* typed;
        const char* sent;
    };
    const Case cases[] = {
        {"kaya", "KAYA"},          {"Gizli123", "GIZLI123"}, {"ŞAHİN", "ŞAHIN"},   {"şahin", "ŞAHIN"},
        {"ılık", "ILIK"},          {"IĞDIR", "IĞDIR"},      {"çöğüş", "ÇÖĞÜŞ"},   {"straße", "STRASSE"},
        {"âîû", "ÂÎÛ"},            {"a.b_c-1@x", "A.B_C-1@X"}, {"", ""},            {"÷×", "÷×"},
        {"\xFF" "ab", "\xFF" "AB"},  // not UTF-8: kept byte for byte, refused by the checks
    };
    for (const auto& c : cases) EXPECT_EQ(signInText(c.typed), c.sent) << c.typed;
}

TEST(Credentials, FoldTurkishIChangesNothingElse)
{
    EXPECT_EQ(foldTurkishI("GİZLİ123"), "GIZLI123");
    EXPECT_EQ(foldTurkishI("ılık"), "IlIk");
    EXPECT_EQ(foldTurkishI("Gizli-ŞÇ"), "Gizli-ŞÇ");
}

TEST(Credentials, NamesAndPasswordsTheWindowCanType)
{
    for (const char* good : {"KAYA", "kaya", "ABC", "bayi.01", "MUSTERI_1-A", "COK-UZUN-BIR-KULLANICI-ADI-123"})
        EXPECT_EQ(userNameProblem(signInText(good)), "") << good;
    for (const char* bad : {"AB", "KAYA AHMET", "KAYA\t", "ŞAHIN", "COK-UZUN-BIR-KULLANICI-ADI-1234", "XY\xFF"})
        EXPECT_NE(userNameProblem(signInText(bad)), "") << bad;
    for (const char* good : {"GIZLI123", "DEMO", "A1.B2", "12#4"}) EXPECT_EQ(passwordProblem(good), "") << good;
    for (const char* bad : {"AB", "ŞİFRE12", "GIZ LI", "gizli123", ""}) EXPECT_NE(passwordProblem(bad), "") << bad;
}

} // namespace
} // namespace durnak::protocol
