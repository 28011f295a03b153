// The dealer's data files read record by record: CSV as the programs of a Turkish office
// write it, NDJSON, and workbooks made with libxlsxwriter as Excel would save them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <boost/json.hpp>
#include <xlsxwriter.h>

#include "records/record_reader.hpp"
#include "records/text_encoding.hpp"

namespace durnak::server::records {
namespace {

namespace json = boost::json;

// What a reader handed out, one text a record: "3 {...}" or "3 ! error".
std::vector<std::string> readAll(RecordReader& reader)
{
    std::vector<std::string> out;
    while (auto r = reader.next())
        out.push_back(std::to_string(r->line) + (r->error.empty() ? " " + json::serialize(r->fields) : " ! " + r->error));
    return out;
}

std::vector<std::string> readCsv(const std::string& bytes)
{
    auto reader = csvRecords(std::make_unique<std::istringstream>(bytes), bytes.size());
    return readAll(*reader);
}

std::filesystem::path tempFile(const std::string& name)
{
    static int counter = 0;
    return std::filesystem::path(::testing::TempDir()) /
           ("records-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
}

TEST(CsvRecords, ReadsWhatOfficeProgramsWrite)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> records;
    };
    const Case cases[] = {
        {"semicolons", "KOD;ADI\nA1;Fren\nB2;Balata\n",
         {R"(2 {"KOD":"A1","ADI":"Fren"})", R"(3 {"KOD":"B2","ADI":"Balata"})"}},
        {"commas and CRLF", "KOD,ADI\r\nA1,Fren\r\n", {R"(2 {"KOD":"A1","ADI":"Fren"})"}},
        {"tabs", "KOD\tADI\nA1\tFren, ön\n", {R"(2 {"KOD":"A1","ADI":"Fren, ön"})"}},
        {"the header decides: commas inside quotes do not count", "\"KOD,1\";ADI\nA1;B\n",
         {R"(2 {"KOD,1":"A1","ADI":"B"})"}},
        {"quoted separator, doubled quote, line break", "KOD;ADI\nA1;\"Fren; \"\"ön\"\"\nikinci\"\nB2;x\n",
         {"2 {\"KOD\":\"A1\",\"ADI\":\"Fren; \\\"ön\\\"\\nikinci\"}", R"(4 {"KOD":"B2","ADI":"x"})"}},
        {"UTF-8 byte order mark", "\xEF\xBB\xBFKOD;ADI\nA1;Şaft\n", {R"(2 {"KOD":"A1","ADI":"Şaft"})"}},
        {"Windows-1254 Turkish letters",
         "KOD;ADI\nA1;\xDE\x61\x66t \xD0\xFC\xFE\xFD\xF6\xE7 \xDD\xFD\n",
         {R"(2 {"KOD":"A1","ADI":"Şaft Ğüşıöç İı"})"}},
        {"empty lines and lines of separators only", "KOD;ADI\n\nA1;x\n;\n\r\nB2;y\n",
         {R"(3 {"KOD":"A1","ADI":"x"})", R"(6 {"KOD":"B2","ADI":"y"})"}},
        {"header names trimmed, a separator too many", " KOD ;ADI;\nA1;x;\n", {R"(2 {"KOD":"A1","ADI":"x"})"}},
        {"no last line end", "KOD;ADI\nA1;x", {R"(2 {"KOD":"A1","ADI":"x"})"}},
        {"too many and too few fields", "KOD;ADI\nA1;x;y\nB2\nC3;z\n",
         {"2 ! alan sayısı 3, başlıktaki sütun sayısı 2", "3 ! alan sayısı 1, başlıktaki sütun sayısı 2",
          R"(4 {"KOD":"C3","ADI":"z"})"}},
        {"a quote left open", "KOD;ADI\nA1;\"x\nB2;y\n",
         {"2 ! kapanmamış tırnak: satır dosyanın sonuna kadar sürüyor"}},
        {"an empty column name drops its column", "KOD;;ADI\nA1;gizli;x\n", {R"(2 {"KOD":"A1","ADI":"x"})"}},
    };
    for (const auto& c : cases) EXPECT_EQ(readCsv(c.bytes), c.records) << c.name;
    auto reader = csvRecords(std::make_unique<std::istringstream>(" KOD ;;ADI\n"));
    EXPECT_EQ(reader->columns(), (std::vector<std::string>{"KOD", "ADI"}));
}

TEST(CsvRecords, RefusesFilesWithoutAUsableHeader)
{
    for (const std::string bytes : {"", "\n\n", "KOD;ADI;KOD\nA;B;C\n", "\"KOD;ADI\n"})
        EXPECT_THROW(readCsv(bytes), RecordFileError) << bytes;
}

TEST(NdjsonRecords, OneObjectALineAndEachBadLineNamed)
{
    const std::string bytes = "{\"code\":\"A1\",\"price\":12.5,\"groups\":[\"Fren\"]}\n"
                              "\n"
                              "{\"code\":\"A2\",\"name\":\"\xDE\x61\x66t\"}\r\n"
                              "[1,2]\n"
                              "{\"code\":\n"
                              "{\"code\":\"A3\",\"passive\":true}";
    auto reader = ndjsonRecords(std::make_unique<std::istringstream>(bytes), bytes.size());
    const std::vector<std::string> expected = {
        R"(1 {"code":"A1","price":1.25E1,"groups":["Fren"]})",
        R"(3 {"code":"A2","name":"Şaft"})",
        "4 ! satır bir JSON nesnesi değil",
        "5 ! geçersiz JSON: incomplete JSON",
        R"(6 {"code":"A3","passive":true})",
    };
    EXPECT_EQ(readAll(*reader), expected);
    EXPECT_EQ(reader->bytesRead(), bytes.size() + 1);  // the last line end counted though absent
}

TEST(TextEncoding, TellsUtf8FromWindows1254)
{
    EXPECT_TRUE(isUtf8("Şaft ĞÜŞİÖÇ ğüşıöç €"));
    EXPECT_FALSE(isUtf8("\xDE\x61\x66t"));
    EXPECT_FALSE(isUtf8("\xC0\xAF"));  // an overlong "/"
    EXPECT_FALSE(isUtf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(isUtf8("\xE2\x82"));  // cut short
    EXPECT_EQ(windows1254ToUtf8("\x80 \xD0\xDD\xDE\xF0\xFD\xFE"), "€ ĞİŞğış");
    EXPECT_EQ(asUtf8("düz ASCII ve UTF-8 ğ"), "düz ASCII ve UTF-8 ğ");
}

// A workbook as Excel saves one: shared strings, numbers, empty cells, a blank row, a second
// sheet that is not read.
std::filesystem::path makeWorkbook()
{
    const auto file = tempFile("stok.xlsx");
    lxw_workbook* book = workbook_new(file.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Stok");
    const char* header[] = {"KOD", "ADI", "FIYAT", "KDV"};
    for (lxw_col_t c = 0; c < 4; ++c) worksheet_write_string(sheet, 0, c, header[c], nullptr);
    worksheet_write_string(sheet, 1, 0, "A1", nullptr);
    worksheet_write_string(sheet, 1, 1, "Şaft ğüşıöç \"x\"; y", nullptr);
    worksheet_write_number(sheet, 1, 2, 1234.5, nullptr);
    worksheet_write_number(sheet, 1, 3, 20, nullptr);
    // Row 3 left blank; row 4 without a name.
    worksheet_write_string(sheet, 3, 0, "B2", nullptr);
    worksheet_write_number(sheet, 3, 2, 0.1, nullptr);
    worksheet_write_string(sheet, 4, 0, "C3", nullptr);
    worksheet_write_string(sheet, 4, 5, "başlıksız", nullptr);
    lxw_worksheet* other = workbook_add_worksheet(book, "Notlar");
    worksheet_write_string(other, 0, 0, "okunmaz", nullptr);
    EXPECT_EQ(workbook_close(book), LXW_NO_ERROR);
    return file;
}

TEST(XlsxRecords, ReadsTheFirstSheetRowByRow)
{
    const auto file = makeWorkbook();
    EXPECT_EQ(formatOf(file), FileFormat::Xlsx);
    const auto renamed = tempFile("stok.dat");  // found by its first bytes too
    std::filesystem::copy_file(file, renamed);
    EXPECT_EQ(formatOf(renamed), FileFormat::Xlsx);

    auto reader = openRecords(file);
    EXPECT_EQ(reader->columns(), (std::vector<std::string>{"KOD", "ADI", "FIYAT", "KDV"}));
    const std::vector<std::string> expected = {
        // Number cells stay numbers: "1234.5" in the sheet is no text amount to be read.
        R"(2 {"KOD":"A1","ADI":"Şaft ğüşıöç \"x\"; y","FIYAT":1.2345E3,"KDV":20})",
        R"(4 {"KOD":"B2","ADI":"","FIYAT":1E-1,"KDV":""})",
        "5 ! başlığı olmayan sütunda değer var: F5",
    };
    EXPECT_EQ(readAll(*reader), expected);
    EXPECT_EQ(reader->bytesRead(), reader->bytesTotal());
    EXPECT_GT(reader->bytesTotal(), 0u);
}

TEST(XlsxRecords, RefusesWhatIsNoWorkbook)
{
    const auto notZip = tempFile("bozuk.xlsx");
    std::ofstream(notZip) << "KOD;ADI\n";
    EXPECT_THROW(openRecords(notZip), RecordFileError);
    const auto empty = tempFile("bos.xlsx");
    lxw_workbook* book = workbook_new(empty.c_str());
    workbook_add_worksheet(book, nullptr);
    workbook_close(book);
    EXPECT_THROW(openRecords(empty), RecordFileError);
    EXPECT_THROW(openRecords(tempFile("yok.csv")), RecordFileError);
}

TEST(RecordFiles, FormatByNameThenByContent)
{
    const auto ndjson = tempFile("veri");
    std::ofstream(ndjson) << " {\"code\":\"A\"}\n";
    const auto csv = tempFile("veri");
    std::ofstream(csv) << "KOD;ADI\n";
    EXPECT_EQ(formatOf(ndjson), FileFormat::Ndjson);
    EXPECT_EQ(formatOf(csv), FileFormat::Csv);
    EXPECT_EQ(formatOf("a.JSONL"), FileFormat::Ndjson);
    EXPECT_EQ(formatOf("a.TXT"), FileFormat::Csv);
}

} // namespace
} // namespace durnak::server::records
