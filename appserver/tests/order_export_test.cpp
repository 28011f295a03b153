// `durnak-admin export orders` through the real tool on a seeded database, read back with the
// record reader: each format holds the orders as the orders feed gives them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/json.hpp>
#include <soci/soci.h>

#include "admin/order_export.hpp"
#include "api/orders_feed.hpp"
#include "demo_database.hpp"
#include "domain/amount_text.hpp"
#include "records/record_reader.hpp"
#include "records/record_writer.hpp"
#include "store/store.hpp"

namespace durnak::testing {
namespace {

namespace json = boost::json;
using server::records::openRecords;

std::filesystem::path exportFile(const std::string& name)
{
    static int counter = 0;
    return std::filesystem::path(::testing::TempDir()) /
           ("export-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
}

// Three orders of the demo customer with two lines each; the note of the second holds what
// a CSV writer must quote.
const std::string kAwkwardNote = "Şoför \"Ali\"; kapıya\nbırakın, ğüşıöç";

void addExportOrders(const std::string& db)
{
    executeSql(db, "INSERT INTO orders (carino, created_at, status, customer_note) VALUES"
                   " (1001, '2026-12-01 10:00:00', 0, 'ilk'), (1001, '2026-12-01 10:05:00', 0, '" +
                       kAwkwardNote + "'), (1001, '2026-12-01 10:10:00', 1, 'son')");
    executeSql(db, "INSERT INTO order_lines (order_id, stokno, qty, balance_qty, unit_price, vat, net_unit_price,"
                   " gross, discount, net, vat_amount)"
                   " SELECT o.id, s.stokno, 2, 2, 10.25, 20, 9.5, 20.5, 1.5, 19, 3.8 FROM orders o"
                   " CROSS JOIN (SELECT stokno FROM stock ORDER BY stokno LIMIT 2) s"
                   " WHERE o.id NOT IN (SELECT order_id FROM order_lines)");
}

class OrderExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = seededDatabaseCopy();
        addExportOrders(db);
        server::Store store({db, 1});
        soci::session sql(store.pool());
        sql << "SELECT MAX(id) - 3 FROM orders", soci::into(after);
        feed = server::api::ordersAfter(sql, after, 100).orders;
        ASSERT_EQ(feed.size(), 3u);
    }

    std::string exportTo(const std::filesystem::path& file, const std::string& format)
    {
        return runAdmin(db, "export orders --after " + std::to_string(after) + " --format " + format + " --out '" +
                                file.string() + "'");
    }

    // The feed's value at a column of the export, as the file's text holds it.
    static std::string expected(const json::object& order, const json::object& line, const std::string& column)
    {
        const bool ofLine = column.rfind("line.", 0) == 0;
        std::string_view path = ofLine ? std::string_view(column).substr(5) : std::string_view(column);
        const json::value* node = nullptr;
        const json::object* current = ofLine ? &line : &order;
        while (!path.empty()) {
            const auto dot = path.find('.');
            const std::string part(path.substr(0, dot));
            path = dot == std::string_view::npos ? "" : path.substr(dot + 1);
            if (current)
                node = current->if_contains(part);
            else
                node = &node->as_array().at(std::stoul(part) - 1);
            if (!node || node->is_null()) return "";
            current = node->is_object() ? &node->as_object() : nullptr;
        }
        if (node->is_string()) return std::string(node->as_string());
        if (node->is_bool()) return node->as_bool() ? "1" : "0";
        if (node->is_double()) return server::records::numberText(node->as_double());
        return json::serialize(*node);
    }

    static bool isNumber(const std::string& text)
    {
        double value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size();
    }

    // A row per order line, every column as the feed has it.
    // A cell as text; a workbook's number cells come back as numbers.
    static std::string cellText(const json::value& cell)
    {
        if (cell.is_string()) return std::string(cell.get_string());
        if (cell.is_int64()) return std::to_string(cell.get_int64());
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, cell.to_number<double>()).ptr;
        return std::string(text, end);
    }

    // decimalComma: the file is CSV for Turkish Excel, its numbers written "20,5"; our amount
    // reader (the file importers') takes them back as the feed's numbers.
    void expectRowsMatchTheFeed(server::records::RecordReader& reader, bool decimalComma = false)
    {
        std::size_t rows = 0;
        for (const auto& o : feed) {
            const auto& order = o.as_object();
            for (const auto& l : order.at("lines").as_array()) {
                const auto record = reader.next();
                ASSERT_TRUE(record);
                ASSERT_EQ(record->error, "") << record->line;
                for (const auto& column : admin::orderExportColumns()) {
                    SCOPED_TRACE("order " + json::serialize(order.at("id")) + " column " + column);
                    const auto* cell = record->fields.if_contains(admin::orderExportHeading(column));
                    ASSERT_TRUE(cell);
                    const std::string text = cellText(*cell), want = expected(order, l.as_object(), column);
                    if (!decimalComma || want.find('.') == std::string::npos || !isNumber(want)) {
                        EXPECT_EQ(text, want);
                        continue;
                    }
                    EXPECT_EQ(text.find('.'), std::string::npos) << text;
                    const auto read = server::domain::readAmountText(text);
                    ASSERT_TRUE(read) << text;
                    EXPECT_DOUBLE_EQ(read->value, std::stod(want)) << text;
                }
                ++rows;
            }
        }
        EXPECT_FALSE(reader.next());
        EXPECT_EQ(rows, 6u);
    }

    std::string db;
    long long after = 0;
    json::array feed;
};

TEST_F(OrderExport, CsvReadsBackAsTheFeed)
{
    const auto file = exportFile("siparis.csv");
    const std::string said = exportTo(file, "csv");
    EXPECT_NE(said.find("3 sipariş (6 satır) yazıldı; sonraki imleç: " + std::to_string(after + 3)), std::string::npos)
        << said;
    EXPECT_NE(said.find("dışa aktarma bitti"), std::string::npos) << said;
    auto reader = openRecords(file);
    expectRowsMatchTheFeed(*reader, true);
    // Turkish headings under the ";" of Turkish Excel, after the byte-order mark.
    std::ifstream in(file, std::ios::binary);
    std::string heading;
    std::getline(in, heading);
    EXPECT_EQ(heading.rfind("\xEF\xBB\xBFSipariş No;İmleç;Tarih;Durum;Durum Adı;Cari No;Cari Kodu;", 0), 0u) << heading;
    std::string first;
    std::getline(in, first);
    EXPECT_NE(first.find(";20,5;1,5;19;3,8\r"), std::string::npos) << first;  // the line's amounts
}

TEST_F(OrderExport, XlsxReadsBackAsTheFeed)
{
    const auto file = exportFile("siparis.xlsx");
    exportTo(file, "xlsx");
    auto reader = openRecords(file);
    expectRowsMatchTheFeed(*reader);
}

TEST_F(OrderExport, NdjsonHoldsEachOrderAsTheFeed)
{
    const auto file = exportFile("siparis.ndjson");
    exportTo(file, "ndjson");
    auto reader = openRecords(file);
    for (const auto& order : feed) {
        const auto record = reader->next();
        ASSERT_TRUE(record);
        EXPECT_EQ(json::value(record->fields), order);
    }
    EXPECT_FALSE(reader->next());

    // From the last cursor nothing is left; a bad format is refused.
    const auto empty = exportFile("bos.ndjson");
    const std::string said =
        runAdmin(db, "export orders --after " + std::to_string(after + 3) + " --format ndjson --out '" + empty.string() + "'");
    EXPECT_NE(said.find("0 sipariş"), std::string::npos) << said;
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
    EXPECT_THROW(runAdmin(db, "export orders --format pdf"), std::runtime_error);
    EXPECT_THROW(runAdmin(db, "export orders --format xlsx"), std::runtime_error);  // needs --out
}

} // namespace
} // namespace durnak::testing
