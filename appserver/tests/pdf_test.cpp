// PDF documents rendered from a seeded database and read back with pdftotext.

#include <gtest/gtest.h>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <filesystem>
#include <fstream>

#include "domain/dates.hpp"
#include "domain_fixture.hpp"
#include "pdf/documents.hpp"
#include "pdf/pdf_writer.hpp"

namespace durnak::testing {
namespace {

namespace fs = std::filesystem;
namespace pdf = server::pdf;

// What pdftotext reads from a PDF with the given layout option; fails the test when the file
// is no PDF.
std::string pdftotext(const std::string& bytes, const std::string& option)
{
    // The counter makes each temporary file name unique within the process, and the process id
    // keeps parallel runs apart.
    static int counter = 0;
    const auto path = fs::path(::testing::TempDir()) / ("durnak-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(counter++) + ".pdf");
    std::ofstream(path, std::ios::binary) << bytes;
    // stderr is merged into the pipe, so when pdftotext fails its message becomes the test's
    // failure text.
    FILE* pipe = ::popen(("pdftotext -enc UTF-8 " + option + " '" + path.string() + "' - 2>&1").c_str(), "r");
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    // A nonzero exit fails the test, but the read text is still returned.
    const int status = ::pclose(pipe);
    // The temporary file is removed whether or not pdftotext succeeded.
    fs::remove(path);
    EXPECT_EQ(status, 0) << text;
    return text;
}

// The text of a PDF as pdftotext reads it.
std::string pdfText(const std::string& bytes)
{
    // -layout keeps each table row on one line; pdftotext ends every page with a form feed, which
    // pageCount counts.
    return pdftotext(bytes, "-layout");
}

// The words of a PDF with their boxes, page by page, as pdftotext -bbox-layout reads them.
struct Word {
    // The box pdftotext reports for the word, in the same units as the page size.
    double xMin, yMin, xMax, yMax;
    std::string text;
};
struct Page {
    // Taken from pdftotext's page tag; width greater than height means landscape.
    double width = 0, height = 0;
    std::vector<Word> words;
};

// "&amp;" is replaced last so that an escaped entity such as "&amp;lt;" becomes "&lt;" and not
// "<".
std::string unescapeXml(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities)
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::strlen(entity), plain);
    return text;
}

std::vector<Page> pdfWords(const std::string& bytes)
{
    // -bbox-layout gives XHTML with a page tag per page and a word tag per word.
    const std::string xml = pdftotext(bytes, "-bbox-layout");
    std::vector<Page> pages;
    static const std::regex page(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    // One pass over both tag kinds keeps document order, so each word joins the page opened before
    // it.
    static const std::regex either(R"(<page [^>]*>|<word [^>]*>[^<]*</word>)");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), either); it != std::sregex_iterator(); ++it) {
        const std::string tag = it->str();
        std::smatch m;
        if (std::regex_match(tag, m, page)) {
            pages.push_back({std::stod(m[1]), std::stod(m[2]), {}});
        } else if (std::regex_match(tag, m, word) && !pages.empty()) {
            pages.back().words.push_back(
                {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), unescapeXml(m[5])});
        }
    }
    return pages;
}

// Readable: no two words on a line overlap, every word stays on the page, and every amount
// (a word with a decimal comma) is one whole Turkish amount, neither cut nor run together.
void expectReadable(const std::vector<Page>& pages, const std::string& name)
{
    // Matches amounts such as "1.234,50", "-1.234,50", "(1.234,50)" and "12,50%"; a cut word like
    // "1.234," or two amounts run into one word fail.
    static const std::regex amount(R"(-?\(?[0-9]{1,3}(\.[0-9]{3})*,[0-9]{2}\)?%?)");
    ASSERT_FALSE(pages.empty()) << name;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const auto& words = pages[p].words;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const Word& a = words[i];
            // Half a point of slack on the right edge.
            EXPECT_LE(a.xMax, pages[p].width + 0.5) << name << " page " << p + 1 << ": " << a.text;
            // Only words with both a comma and a digit are held to the amount pattern, so text
            // with a comma passes.
            if (a.text.find(',') != std::string::npos && std::any_of(a.text.begin(), a.text.end(), ::isdigit)) {
                EXPECT_TRUE(std::regex_match(a.text, amount)) << name << " page " << p + 1 << ": " << a.text;
            }
            for (std::size_t j = i + 1; j < words.size(); ++j) {
                const Word& b = words[j];
                // Two words overlap when they share more than 1 unit of height and more than 0.5
                // of width; neighbours that only touch pass.
                const double sharedHeight = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
                const double sharedWidth = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
                EXPECT_FALSE(sharedHeight > 1 && sharedWidth > 0.5)
                    << name << " page " << p + 1 << ": \"" << a.text << "\" overlaps \"" << b.text << "\"";
            }
        }
    }
}

bool hasWord(const std::vector<Page>& pages, const std::string& text)
{
    for (const auto& page : pages)
        for (const auto& word : page.words)
            if (word.text == text) return true;
    return false;
}

int pageCount(const std::string& text)
{
    // Counts the form feeds that end pages in pdftotext output.
    return static_cast<int>(std::count(text.begin(), text.end(), '\f'));
}

TEST(Pdf, MoneyIsWrittenTheTurkishWay)
{
    const struct {
        double amount;
        const char* text;
    } cases[] = {
        {0, "0,00"},          {5, "5,00"},           {1234.5, "1.234,50"},      {1234567.891, "1.234.567,89"},
        {-1234.5, "-1.234,50"}, {0.005, "0,01"},      {999.995, "1.000,00"},     {100000, "100.000,00"},
        {-0.004, "0,00"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf::formatMoney(c.amount), c.text) << c.amount;
    // A stored date-time becomes day.month.year and the time is dropped.
    EXPECT_EQ(pdf::formatDate("2026-03-07 14:00:00"), "07.03.2026");
}

// Whatever the number of rows, the total shares its page with at least two rows of its table
// (one row when the table has only one): somewhere past forty rows the total alone fell over.
TEST(Pdf, TotalsKeepAtLeastTwoRowsOfTheirTable)
{
    // Every row count from 1 to 90 is tried, so the total meets each place a page can break.
    for (int n = 1; n <= 90; ++n) {
        pdf::PdfWriter doc("Deneme");
        doc.heading("Cari Özeti");
        doc.fields({{"Toplam Borç", "1,00 TL"}, {"Toplam Alacak", "2,00 TL"}});
        std::vector<std::vector<std::string>> rows;
        for (int i = 1; i <= n; ++i) rows.push_back({"Satır", std::to_string(i), pdf::formatMoney(i * 10.5)});
        doc.table({{"Ad", pdf::Cell::Text}, {"No", pdf::Cell::Code}, {"Tutar", pdf::Cell::Number}}, rows,
                  {"Toplam", "", "9,99"});
        const auto pages = pdfWords(doc.finish());
        // Stays -1 when no page holds the total, which fails the check below.
        int rowsWithTotal = -1;
        // When the total's word appears on several pages, the count from the last of them is kept.
        for (const auto& page : pages) {
            const bool total = std::any_of(page.words.begin(), page.words.end(),
                                           [](const Word& w) { return w.text == "9,99"; });
            if (!total) continue;
            rowsWithTotal = static_cast<int>(std::count_if(page.words.begin(), page.words.end(),
                                                           [](const Word& w) { return w.text == "Satır"; }));
        }
        // With n = 1 one row is enough; from two rows on, two.
        EXPECT_GE(rowsWithTotal, std::min(n, 2)) << n << " rows, " << pages.size() << " pages";
    }
}

TEST(Pdf, LongTablesBreakAcrossPagesWithTheirHeader)
{
    pdf::PdfWriter doc("Deneme");
    doc.heading("Uzun Tablo ĞÜŞİÖÇ");
    std::vector<std::vector<std::string>> rows;
    // 200 rows with long texts force at least three pages.
    for (int i = 1; i <= 200; ++i) rows.push_back({"Satır " + std::to_string(i), "çığır açan ürün", pdf::formatMoney(i * 1000.25)});
    doc.table({{"Ad", pdf::Cell::Text}, {"Açıklama", pdf::Cell::Text}, {"Tutar", pdf::Cell::Number}}, rows,
              {"Toplam", "", "1,00"});
    const std::string text = pdfText(doc.finish());
    EXPECT_GE(pageCount(text), 3);
    EXPECT_NE(text.find("Satır 200"), std::string::npos);
    // The last row's amount: 200 × 1000.25 = 200050, written "200.050,00".
    EXPECT_NE(text.find("200.050,00"), std::string::npos);
    EXPECT_NE(text.find("Uzun Tablo ĞÜŞİÖÇ"), std::string::npos);
    // The header comes again on every page.
    std::size_t headers = 0;
    // "Açıklama" appears only as a column header, the rows using lowercase text, so its count
    // equals the number of headers printed.
    for (auto at = text.find("Açıklama"); at != std::string::npos; at = text.find("Açıklama", at + 1)) ++headers;
    EXPECT_EQ(static_cast<int>(headers), pageCount(text));
}

class PdfDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own database copy, so the edits below do not reach other tests.
        db_ = seededDatabaseCopy();
        sql_.open(*soci::factory_sqlite3(), "db=\"" + db_ + "\"");
        // Today as an OLE date, in days, the form ReportRequest takes its dates in.
        today_ = server::domain::oleFromStored(server::domain::storedNow());
    }
    std::string db_;
    soci::session sql_;
    double today_ = 0;
};

TEST_F(PdfDocuments, ConsoleReportsCarryTheirTurkishContent)
{
    std::string repName;
    // The demo customer's representative and name, read from the database so the expectations
    // follow the seed.
    sql_ << "SELECT r.name FROM customers c JOIN sales_reps r ON r.id = c.rep_id WHERE c.carino = :c",
        soci::into(repName), soci::use(kDemoCustomer);
    std::string customerName;
    sql_ << "SELECT name FROM customers WHERE carino = :c", soci::into(customerName), soci::use(kDemoCustomer);

    struct Case {
        const char* name;
        pdf::ReportRequest request;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"customer summary", {6, 6, 3, kDemoCustomer, repName, today_, today_, {}},
         {"Cari Özeti", customerName, "Bakiye", "Cari Hareketler", "Sipariş", "İskonto"}},
        {"receivable terms, all reps", {6, 6, 3, 0, ".", today_, today_, {server::CustomerReach::Everyone, 0}},
         {"Cari Toplu Alacak Vadeleri", "Vadesi", "Tüm temsilciler", customerName.substr(0, customerName.find(' '))}},
        {"receivable terms of one rep", {6, 6, 3, 0, ".", today_, today_, {server::CustomerReach::Representative, 1}},
         {"Cari Toplu Alacak Vadeleri", "Temsilci: " + repName}},
        {"purchase and sales table", {7, 7, 3, kDemoCustomer, repName, today_ - 400, today_, {}},
         {"Cari Alış Satış Tablosu (Satıcılı)", "Aylara göre", "Stoklara göre", "Ödeme (Alacak)", customerName}},
    };
    for (const auto& c : cases) {
        const std::string bytes = pdf::renderReport(sql_, c.request);
        ASSERT_EQ(bytes.rfind("%PDF-", 0), 0u) << c.name;
        const std::string text = pdfText(bytes);
        for (const auto& word : c.words) EXPECT_NE(text.find(word), std::string::npos) << c.name << ": " << word;
    }
    // An unknown report and an unknown customer both throw std::invalid_argument instead of
    // returning a document.
    EXPECT_THROW(pdf::renderReport(sql_, {99, 99, 3, kDemoCustomer, "", today_, today_, {}}), std::invalid_argument);
    EXPECT_THROW(pdf::renderReport(sql_, {6, 6, 3, 987654, "", today_, today_, {}}), std::invalid_argument);
}

TEST_F(PdfDocuments, ReceivableAmountsAddUpInTheTurkishFormat)
{
    double balance = 0;
    // The balance over every customer, which the all-customers list must print as its total.
    sql_ << "SELECT COALESCE(SUM(debit - credit), 0) FROM account_movements", soci::into(balance);
    const std::string text = pdfText(pdf::renderReport(
        sql_, {6, 6, 3, 0, ".", today_ + 3650, today_ + 3650, {server::CustomerReach::Everyone, 0}}));
    EXPECT_NE(text.find(pdf::formatMoney(balance)), std::string::npos) << pdf::formatMoney(balance) << "\n" << text;
}

// Long names, long codes and nine-digit sums in every document: each stays readable.
TEST_F(PdfDocuments, EveryDocumentStaysReadableWithLongNamesAndNineDigitSums)
{
    const std::string longName = "Büyük Anadolu Otomotiv Yedek Parça Sanayi ve Ticaret Limited Şirketi Merkez Şubesi";
    const std::string longRep = "Abdurrahman Büyükkaraağaçlıoğulları";
    const std::string longCode = "FB-000001-ÖZEL-UZUNKOD-2026";
    // Three days ago, cut to its date part, for the invoice and movements inserted below.
    const std::string day = server::domain::storedDayOf(today_ - 3).substr(0, 10);
    const std::string morning = day + " 10:00:00", noon = day + " 11:00:00";
    sql_ << "UPDATE customers SET name = :n WHERE carino = 1001", soci::use(longName);
    sql_ << "UPDATE sales_reps SET name = :n WHERE id = 1", soci::use(longRep);
    // An invoice with a nine-digit total, issued and due on that morning.
    sql_ << "INSERT INTO invoices (carino, number, issued_on, due_on, gross, net, vat_amount, total)"
            " VALUES (1001, 'DRN2026BUYUK000001', :d, :d2, 987654321.98, 987654321.98, 0, 987654321.98)",
        soci::use(morning), soci::use(morning);
    long long invoice = 0;
    // The new invoice is taken as the highest id, since nothing else inserts into the copy.
    sql_ << "SELECT MAX(id) FROM invoices", soci::into(invoice);
    sql_ << "INSERT INTO invoice_lines (invoice_id, code, name, qty, unit_price, vat, net, vat_amount)"
            " VALUES (:i, :c, :n, 999999, 987.65, 0, 987654321.98, 0)",
        soci::use(invoice), soci::use(longCode), soci::use(longName);
    sql_ << "INSERT INTO account_movements (carino, happened_on, due_on, kind, invoice_id, document_no, description,"
            " debit) VALUES (1001, :h, :d, 1, :i, 'DRN2026BUYUK000001', :t, 987654321.98)",
        soci::use(morning), soci::use(morning), soci::use(invoice), soci::use(longName);
    sql_ << "INSERT INTO account_movements (carino, happened_on, due_on, kind, document_no, description, credit)"
            " VALUES (1001, :h, :d, 2, 'MKB2026BUYUK000002', 'Nakit Tahsilat', 123456789.12)",
        soci::use(noon), soci::use(noon);
    // The customer's first order gets a nine-digit total; statusSum sums every order of that
    // customer with the same status as that order, which the summary must print.
    sql_ << "UPDATE orders SET total = 999888777.66 WHERE id = (SELECT MIN(id) FROM orders WHERE carino = 1001)";
    double statusSum = 0;
    sql_ << "SELECT SUM(total) FROM orders WHERE carino = 1001 AND status = (SELECT status FROM orders"
            " WHERE id = (SELECT MIN(id) FROM orders WHERE carino = 1001))",
        soci::into(statusSum);
    int receipt = 0;
    // The customer's first receipt, tied through its movement, gets a nine-digit amount.
    sql_ << "SELECT MIN(p.id) FROM pos_receipts p JOIN account_movements m ON m.id = p.movement_id"
            " WHERE m.carino = 1001",
        soci::into(receipt);
    sql_ << "UPDATE pos_receipts SET amount = 456789123.45 WHERE id = :p", soci::use(receipt);
    double balance = 0, all = 0;
    // The customer's own balance and the balance of all customers, each printed by a report below.
    sql_ << "SELECT SUM(debit - credit) FROM account_movements WHERE carino = 1001", soci::into(balance);
    sql_ << "SELECT SUM(debit - credit) FROM account_movements", soci::into(all);

    // A table of amounts wider than a portrait page turns the pages.
    pdf::PdfWriter wide("Geniş Tablo");
    std::vector<pdf::Column> columns = {{"Cari Kod", pdf::Cell::Code}, {"Cari Adı", pdf::Cell::Text}};
    std::vector<std::string> row = {"120.01.1001", longName};
    for (int i = 1; i <= 9; ++i) {
        columns.push_back({"Tutar " + std::to_string(i), pdf::Cell::Number});
        // Amounts run from 987.654.322,98 to 987.654.330,98; the ninth is checked below.
        row.push_back(pdf::formatMoney(987654321.98 + i));
    }
    // 80 copies of the row, with the same row repeated as the total.
    wide.table(columns, std::vector<std::vector<std::string>>(80, row), row);

    const auto everyone = server::CustomerReach{server::CustomerReach::Everyone, 0};
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> words;  // each must come out as one whole word
    };
    // The order matters: cases[0] is the customer summary and cases[4] the wide table, both read
    // again below.
    const Case cases[] = {
        {"customer summary", pdf::renderReport(sql_, {6, 6, 0, 1001, longRep, today_, today_, everyone}),
         {"987.654.321,98", "123.456.789,12", pdf::formatMoney(statusSum), pdf::formatMoney(balance), "DRN2026BUYUK000001",
          "120.01.1001", pdf::formatDate(day)}},
        {"receivable terms", pdf::renderReport(sql_, {6, 6, 0, 0, ".", today_, today_, everyone}),
         {pdf::formatMoney(balance), pdf::formatMoney(all), "120.01.1001", "Vadesi", "Geçen", "Temsilci"}},
        {"purchase and sales table", pdf::renderReport(sql_, {7, 7, 0, 1001, longRep, today_ - 400, today_, everyone}),
         {"987.654.321,98", longCode, "999.999,00"}},
        {"virtual-POS receipt", pdf::renderPosReceipt(sql_, receipt), {"456.789.123,45"}},
        {"table wider than a portrait page", wide.finish(), {"987.654.330,98", "120.01.1001"}},
    };
    for (const auto& c : cases) {
        // Setting DURNAK_KEEP_PDF keeps each document under /tmp, named by its case.
        if (std::getenv("DURNAK_KEEP_PDF")) std::ofstream(std::string("/tmp/durnak-") + c.name + ".pdf") << c.bytes;
        const auto pages = pdfWords(c.bytes);
        expectReadable(pages, c.name);
        for (const auto& word : c.words) EXPECT_TRUE(hasWord(pages, word)) << c.name << ": " << word;
    }
    const auto widePages = pdfWords(cases[4].bytes);
    ASSERT_GE(widePages.size(), 2u);
    for (const auto& page : widePages) {
        // Every page of the wide table is landscape and repeats its header.
        EXPECT_GT(page.width, page.height);
        // The header comes again on every page.
        EXPECT_TRUE(std::any_of(page.words.begin(), page.words.end(), [](const Word& w) { return w.text == "Tutar"; }));
    }
    // The customer summary stays portrait.
    EXPECT_LT(pdfWords(cases[0].bytes).front().width, pdfWords(cases[0].bytes).front().height);
}

TEST_F(PdfDocuments, VirtualPosReceipt)
{
    int sirano = 0;
    double amount = 0;
    std::string card;
    // The first receipt of the seed, whose amount and card mask must appear on its PDF.
    sql_ << "SELECT id, amount, card_mask FROM pos_receipts ORDER BY id LIMIT 1", soci::into(sirano),
        soci::into(amount), soci::into(card);
    ASSERT_GT(sirano, 0);
    const std::string text = pdfText(pdf::renderPosReceipt(sql_, sirano));
    for (const std::string& word : {std::string("Sanal POS Ödeme Dekontu"), std::string("Onay Kodu"), card,
                                   pdf::formatMoney(amount) + " TL", std::string("Açıklama")})
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    // An unknown receipt gives an empty string, not an error.
    EXPECT_TRUE(pdf::renderPosReceipt(sql_, 999999).empty());
}

// "Cari Toplu Alacak Vadeleri" (and every report) lists exactly the customers the session may
// act for, whatever representative name or customer the client sends.
TEST(PdfThroughServer, ReportsListOnlyTheCustomersInTheCallersReach)
{
    DemoServer server;
    const double later = server::domain::oleFromStored(server::domain::storedNow()) + 3650;
    using protocol::Value;
    // Counts the customers meeting `where` whose balance is not zero at two decimals, the ones the
    // receivable list shows.
    auto owing = [&](const std::string& where) {
        return queryInt(server.db, "SELECT COUNT(*) FROM (SELECT m.carino FROM account_movements m"
                                   " JOIN customers c ON c.carino = m.carino WHERE " + where +
                                       " GROUP BY m.carino HAVING ABS(SUM(m.debit - m.credit)) >= 0.005) t");
    };
    struct Case {
        const char* name;
        int user;
        std::string reach;  // the condition over customers c that the listed ones meet
    };
    // The listed condition is the reach the test expects for each demo user: everyone,
    // representative 2's customers, customer 1001, customer 1002.
    const Case cases[] = {
        {"TEMSILCI", 1, "1 = 1"},
        {"BOLGE", 2, "c.rep_id = 2"},
        {"DEMO", 3, "c.carino = 1001"},
        {"KISITLI", 4, "c.carino = 1002"},
    };
    // Customer codes are printed as "120.01." followed by the four-digit customer number, which
    // the set collects.
    static const std::regex code(R"(120\.01\.([0-9]{4}))");
    for (const auto& c : cases) {
        // The user's own name, ".", an empty string and an unrelated name are all sent; none of
        // them changes who is listed.
        for (const std::string& sent : {std::string(c.name), std::string("."), std::string(), std::string("Ayşe Kaya")}) {
            SCOPED_TRACE(std::string(c.name) + " sending \"" + sent + "\"");
            const auto values = callMethod(server.port(), "RaporGetir",
                                           {Value(6), Value(6), Value(c.user), Value(0), Value(sent), Value(later),
                                            Value(later), Value()},
                                           signedInHello(server.port(), c.user));
            const std::string text = pdfText(values.back().asStream().bytes);
            std::set<int> listed;
            for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator(); ++it)
                listed.insert(std::stoi((*it)[1]));
            // The listed count must equal the expected count, and each listed customer must meet
            // the reach, so the list is neither short nor wider.
            EXPECT_EQ(static_cast<long long>(listed.size()), owing(c.reach)) << text;
            for (int carino : listed)
                EXPECT_EQ(queryInt(server.db, "SELECT COUNT(*) FROM customers c WHERE c.carino = " +
                                                  std::to_string(carino) + " AND " + c.reach),
                          1)
                    << carino;
        }
        // The date-ranged reports too, whatever customer the session record names.
        auto record = demoSession();
        // The record names the user and customer 0, so the reach has to come from the signed-in
        // user.
        record.FSirano = c.user;
        record.FCARINO = 0;
        const auto orders = callMethod(server.port(), "RaporAlinanSiparisler",
                                       {protocol::toValue(record), Value(later - 7300), Value(later)},
                                       signedInHello(server.port(), c.user))
                                .back()
                                .takeTable();
        // Orders over twenty years up to `later` must match exactly the orders of the customers in
        // reach.
        EXPECT_EQ(static_cast<long long>(orders.rowCount()),
                  queryInt(server.db, "SELECT COUNT(*) FROM orders o JOIN customers c ON c.carino = o.carino WHERE " +
                                          c.reach))
            << c.name;
    }
}

// The documents as the client fetches them: a stream whose length is the out value.
TEST(PdfThroughServer, ReportsAndReceiptsArriveAsReadablePdf)
{
    DemoServer server;
    const double today = server::domain::oleFromStored(server::domain::storedNow());
    using protocol::Value;
    struct Case {
        const char* name;
        std::string method;
        std::vector<Value> params;
        // Index of the out value that holds the stream's length: 7 for reports, 1 for the receipt.
        std::size_t lengthAt;
        std::string word;
    };
    const auto receipt = static_cast<std::int32_t>(queryInt(server.db, "SELECT MIN(id) FROM pos_receipts"));
    const Case cases[] = {
        {"customer summary", "RaporGetir",
         {Value(6), Value(6), Value(3), Value(kDemoCustomer), Value("Mehmet Yılmaz"), Value(today), Value(today), Value()},
         7, "Cari Özeti"},
        {"receivable terms", "RaporGetir",
         {Value(6), Value(6), Value(3), Value(0), Value("."), Value(today), Value(today), Value()}, 7,
         "Cari Toplu Alacak Vadeleri"},
        {"purchase and sales table", "RaporGetir",
         {Value(7), Value(7), Value(3), Value(kDemoCustomer), Value("Mehmet Yılmaz"), Value(today - 365), Value(today),
          Value()},
         7, "Cari Alış Satış Tablosu"},
        {"virtual-POS receipt", "SAnalPosPdfVer", {Value(receipt), Value()}, 1, "Sanal POS Ödeme Dekontu"},
    };
    for (const auto& c : cases) {
        const auto values = callMethod(server.port(), c.method, c.params);
        const std::string& bytes = values.back().asStream().bytes;
        // The length out value must equal the size of the bytes received.
        EXPECT_EQ(values.at(c.lengthAt).asInt64(), static_cast<std::int64_t>(bytes.size())) << c.name;
        EXPECT_NE(pdfText(bytes).find(c.word), std::string::npos) << c.name;
    }
    // No receipt: length 0 and an empty stream.
    const auto none = callMethod(server.port(), "SAnalPosPdfVer", {Value(987654), Value()});
    // With no receipt the length is 0.
    EXPECT_EQ(none.at(1).asInt64(), 0);
}

} // namespace
} // namespace durnak::testing
