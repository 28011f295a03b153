#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "durnak/protocol/turkish_order.hpp"

namespace durnak::protocol {
namespace {

TEST(TurkishOrder, NamesSortByTheTurkishAlphabet)
{
    const struct {
        const char* name;
        std::vector<std::string> given, sorted;
    } cases[] = {
        {"ç after c, ö after o, ş after s, ğ after g, ü after u",
         {"Yıldız Oto", "Öztürk Ticaret", "Çelik Yedek Parça", "Demir", "Cengiz", "Ozan", "Şahin", "Sarı", "Uğur",
          "Ünal", "Gül", "Ğ"},
         {"Cengiz", "Çelik Yedek Parça", "Demir", "Gül", "Ğ", "Ozan", "Öztürk Ticaret", "Sarı", "Şahin", "Uğur",
          "Ünal", "Yıldız Oto"}},
        {"dotless ı before i, capitals alike", {"İnci", "Irmak", "ılık", "ikna"}, {"ılık", "Irmak", "ikna", "İnci"}},
        {"case does not count", {"zeki", "Ahmet", "ayşe", "BEKİR"}, {"Ahmet", "ayşe", "BEKİR", "zeki"}},
        {"blanks, then digits, then letters", {"Oto A", "Oto2", "Oto 1", "Otoa"}, {"Oto 1", "Oto A", "Oto2", "Otoa"}},
        {"a word before its longer forms", {"Kara Oto", "Kara", "Karaca"}, {"Kara", "Kara Oto", "Karaca"}},
    };
    for (const auto& c : cases) {
        auto names = c.given;
        std::stable_sort(names.begin(), names.end(),
                         [](const std::string& a, const std::string& b) { return turkishLess(a, b); });
        EXPECT_EQ(names, c.sorted) << c.name;
    }
}

TEST(TurkishOrder, TableRowsFollowTheirNames)
{
    Table t({{"CARINO", FieldType::Int32}, {"CARIADI", FieldType::WideString, 50}});
    const std::pair<int, const char*> rows[] = {{1, "Yıldız Oto"}, {2, "Öztürk"}, {3, "Çelik"}, {4, "Acar"}, {5, "çelik"}};
    for (const auto& [carino, name] : rows) {
        const auto r = t.appendRow();
        t.setInt(r, 0, carino);
        t.setText(r, 1, name);
    }
    const Table sorted = sortedByName(t, "CARIADI");
    std::vector<std::int64_t> order;
    for (std::size_t r = 0; r < sorted.rowCount(); ++r) order.push_back(sorted.intAt(r, 0));
    EXPECT_EQ(order, (std::vector<std::int64_t>{4, 3, 5, 2, 1}));  // equal names keep their order
    EXPECT_EQ(sortedByName(t, "YOK"), t);
}

TEST(TurkishOrder, BrokenTextStillGivesAnOrder)
{
    // A cut sequence neither throws nor reads past the text.
    const std::string broken = "Ça\xC3";
    EXPECT_FALSE(turkishSortKey(broken).empty());
    EXPECT_TRUE(turkishLess("Ça", broken));
    EXPECT_EQ(turkishSortKey(""), "");
}

} // namespace
} // namespace durnak::protocol
