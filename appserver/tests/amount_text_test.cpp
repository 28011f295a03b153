// Amounts written as text: the forms that are read, those that are refused, and the ones that
// read two ways among the other values of their column.

#include <gtest/gtest.h>

#include <initializer_list>

#include "domain/amount_text.hpp"

namespace durnak::server::domain {
namespace {

TEST(AmountText, FormsReadAndRefused)
{
    struct Case {
        const char* text;
        std::optional<double> value;  // nullopt: no amount
    };
    const Case cases[] = {
        // Turkish form, as a Turkish spreadsheet writes it.
        {"2.500", 2500},          {"1.250", 1250},         {"1.250.000", 1250000}, {"1.234,50", 1234.5},
        {"12,5", 12.5},           {"1234,5", 1234.5},      {"0,75", 0.75},         {"1,234", 1.234},
        {"-15,5", -15.5},         {"+7", 7},               {" 2.500 \r", 2500},    {"007", 7},
        // A point that cannot group thousands is a decimal point.
        {"12.5", 12.5},           {"1234.50", 1234.5},     {"0.500", 0.5},         {"1.2345", 1.2345},
        // Neither: refused rather than guessed.
        {"1,234.50", std::nullopt}, {"1.234.5", std::nullopt}, {"12.34,5", std::nullopt}, {"1,2,3", std::nullopt},
        {"1.000,5.0", std::nullopt}, {"12 500", std::nullopt},   {"1e3", std::nullopt},     {"12,", std::nullopt},
        {",5", std::nullopt},       {".5", std::nullopt},      {"5.", std::nullopt},      {"0.500.000", std::nullopt},
        {"12 TL", std::nullopt},    {"", std::nullopt},        {"-", std::nullopt},       {"pahalı", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = readAmountText(c.text);
        ASSERT_EQ(read.has_value(), c.value.has_value()) << '"' << c.text << '"';
        if (c.value) {
            EXPECT_DOUBLE_EQ(read->value, *c.value) << '"' << c.text << '"';
        }
    }
}

TEST(AmountText, TwoWayTextsAreRefusedWhereTheColumnShowsTheOtherConvention)
{
    const auto column = [](std::initializer_list<const char*> others) {
        AmountColumn c;
        for (const char* o : others) c.note(o);
        return c;
    };
    struct Case {
        const char* text;
        AmountColumn column;
        AmountReading::Verdict verdict;
        double value;
    };
    const Case cases[] = {
        // A column formatted #.##0: thousands.
        {"2.500", column({"1.250", "900", "12.000"}), AmountReading::Read, 2500},
        // The same text where other lines carry decimals: it could be 2,5.
        {"2.500", column({"1.234,50", "12"}), AmountReading::TwoWays, 2500},
        {"2.500", column({"12.75", "3"}), AmountReading::TwoWays, 2500},
        // Several groups or decimals of its own leave no doubt.
        {"1.250.000", column({"12.75"}), AmountReading::Read, 1250000},
        {"2.500,00", column({"12.75"}), AmountReading::Read, 2500},
        // "1,234" among point decimals could be a thousands comma.
        {"1,234", column({"12,5"}), AmountReading::Read, 1.234},
        {"1,234", column({"12.5"}), AmountReading::TwoWays, 1.234},
        {"12.5", column({"1.234,50"}), AmountReading::Read, 12.5},
        {"1,234.50", column({}), AmountReading::NoAmount, 0},
    };
    for (const auto& c : cases) {
        const auto reading = readAmount(c.text, c.column);
        EXPECT_EQ(reading.verdict, c.verdict) << c.text;
        if (c.verdict == AmountReading::Read) {
            EXPECT_DOUBLE_EQ(reading.value, c.value) << c.text;
        }
    }
}

TEST(AmountText, RefusalsShowTheValueAndBothReadings)
{
    AmountColumn decimals;
    decimals.note("1.234,50");
    const auto twoWays = readAmount("2.500", decimals);
    EXPECT_EQ(amountRefusal(twoWays, "FIYAT sütunundaki", "2.500"),
              "FIYAT sütunundaki \"2.500\" iki türlü okunabilir, 2.500,00 ya da 2,5 (başka satırlarda ondalıklar başka "
              "biçimde yazılmış); kastedileni ondalığıyla yazın: 2.500,00 ya da 2,5.");
    const auto none = readAmount("1,234.50", {});
    EXPECT_EQ(amountRefusal(none, "listPrice alanındaki", "1,234.50"),
              "listPrice alanındaki \"1,234.50\" sayı olarak okunamadı; Türkçe yazın: binlik \".\", ondalık \",\" "
              "(örnek 1.234,50).");
}

TEST(AmountText, TurkishNumber)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{2500, "2.500"}, {2.5, "2,5"}, {1234567.891, "1.234.567,891"}, {0.125, "0,125"},
                          {-1234.5, "-1.234,5"}, {0, "0"}, {999, "999"}};
    for (const auto& c : cases) EXPECT_EQ(turkishNumber(c.value), c.text) << c.value;
}

} // namespace
} // namespace durnak::server::domain
