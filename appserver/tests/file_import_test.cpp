// `durnak-admin import KIND FILE` through the real tool on a seeded database: each line
// stored or named with its error, a dry run that stores nothing, every file format.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <soci/soci.h>
#include <xlsxwriter.h>

#include "demo_database.hpp"
#include "store/store.hpp"

namespace durnak::testing {
namespace {

struct AdminRun {
    int status = -1;
    std::string output;
};

// durnak-admin with its exit code (runAdmin throws on any but 0).
AdminRun admin(const std::string& db, const std::string& arguments)
{
    const std::string command = "'" + adminBinaryPath() + "' --db '" + db + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    AdminRun run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string text(const std::string& db, const std::string& query)
{
    server::Store store({db, 1});
    soci::session sql(store.pool());
    std::string value;
    soci::indicator ind = soci::i_null;
    sql << query, soci::into(value, ind);
    return sql.got_data() && ind == soci::i_ok ? value : "<none>";
}

std::filesystem::path importFile(const std::string& name)
{
    static int counter = 0;
    return std::filesystem::path(::testing::TempDir()) /
           ("import-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
}

TEST(FileImport, StoresGoodLinesAndNamesEachBadOne)
{
    const std::string db = seededDatabaseCopy();
    const std::string known = text(db, "SELECT code FROM stock ORDER BY stokno LIMIT 1");
    // Windows-1254, ";" separated, as an older accounting program writes it.
    const auto csv = importFile("stok.csv");
    std::ofstream(csv, std::ios::binary) << "KOD;ADI;FIYAT;KDV;NOTU\r\n"
                                            "YENI-1;\xDE\x61\x66t \xC7\x65ki\xE7;\"1.234,50\";20;bizim not\r\n"
                                            "" + known + ";Yeni ad \xDD\xFE\xE7i;99;20;\r\n"
                                            "YENI-2;Fren;pahal\xFD;20;\r\n"
                                            "YENI-3;Eksik\r\n";
    const auto dry = admin(db, "import stock '" + csv.string() + "' --dry-run");
    EXPECT_EQ(dry.status, 3) << dry.output;
    EXPECT_NE(dry.output.find("deneme: hiçbir şey saklanmadı"), std::string::npos) << dry.output;
    EXPECT_EQ(text(db, "SELECT name FROM stock WHERE code = 'YENI-1'"), "<none>");

    const auto run = admin(db, "import stock '" + csv.string() + "'");
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_NE(run.output.find("4 satır: 1 eklendi, 1 güncellendi, 0 pasif, 2 reddedildi"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("satır 4 (YENI-2): "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("satır 5: alan sayısı 2, başlıktaki sütun sayısı 5 [unreadable_line]"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("içe aktarma bitti"), std::string::npos) << run.output;
    EXPECT_EQ(text(db, "SELECT name FROM stock WHERE code = 'YENI-1'"), "Şaft Çekiç");
    EXPECT_EQ(text(db, "SELECT CAST(list_price AS TEXT) FROM stock WHERE code = 'YENI-1'"), "1234.5");
    EXPECT_EQ(text(db, "SELECT name FROM stock WHERE code = '" + known + "'"), "Yeni ad İşçi");
    EXPECT_EQ(text(db, "SELECT name FROM stock WHERE code = 'YENI-2'"), "<none>");
}

TEST(FileImport, NdjsonAndXlsxFilesToo)
{
    const std::string db = seededDatabaseCopy();
    const auto ndjson = importFile("stok.ndjson");
    std::ofstream(ndjson) << "{\"code\":\"ND-1\",\"name\":\"Balata\",\"listPrice\":12.5}\n\n"
                             "{\"code\":\"ND-2\",\"name\":\"Disk\"}\n";
    const auto fromNdjson = admin(db, "import stock '" + ndjson.string() + "'");
    EXPECT_EQ(fromNdjson.status, 0) << fromNdjson.output;
    EXPECT_EQ(text(db, "SELECT name FROM stock WHERE code = 'ND-2'"), "Disk");

    const auto xlsx = importFile("stok.xlsx");
    lxw_workbook* book = workbook_new(xlsx.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Stok");
    worksheet_write_string(sheet, 0, 0, "KOD", nullptr);
    worksheet_write_string(sheet, 0, 1, "ADI", nullptr);
    worksheet_write_string(sheet, 0, 2, "FIYAT", nullptr);
    worksheet_write_string(sheet, 1, 0, "XL-1", nullptr);
    worksheet_write_string(sheet, 1, 1, "Şanzıman", nullptr);
    worksheet_write_number(sheet, 1, 2, 450.75, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    const auto fromXlsx = admin(db, "import stock '" + xlsx.string() + "'");
    EXPECT_EQ(fromXlsx.status, 0) << fromXlsx.output;
    EXPECT_EQ(text(db, "SELECT name FROM stock WHERE code = 'XL-1'"), "Şanzıman");

    const auto unknownKind = admin(db, "import stoklar '" + xlsx.string() + "'");
    EXPECT_EQ(unknownKind.status, 1);
    const auto missing = admin(db, "import stock /yok/boyle.csv");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("dosya açılamadı"), std::string::npos) << missing.output;
}

} // namespace
} // namespace durnak::testing
