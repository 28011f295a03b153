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
                                            "" + known + ";Yeni ad \xDD\xFE\xE7i;;20;\r\n"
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

std::string kurus(const std::string& db, const std::string& code)
{
    return text(db, "SELECT CAST(CAST(round(list_price * 100) AS INTEGER) AS TEXT) FROM stock WHERE code = '" + code + "'");
}

TEST(FileImport, AmountsAreReadTheTurkishWayOrRefusedNamingTheColumn)
{
    const std::string db = seededDatabaseCopy();
    // A Turkish spreadsheet's #.##0 list: points group thousands.
    const auto whole = importFile("tamsayi.csv");
    std::ofstream(whole) << "KOD;ADI;FIYAT\nTL-1;A;2.500\nTL-2;B;1.250.000\nTL-3;C;900\n";
    const auto wholeRun = admin(db, "import stock '" + whole.string() + "'");
    EXPECT_EQ(wholeRun.status, 0) << wholeRun.output;

    // A column with decimals: "2.500" could be 2,5 even though the decimals come later in the
    // file; "1,234.50" is no Turkish amount at all.
    const auto mixed = importFile("karisik.csv");
    std::ofstream(mixed) << "KOD;ADI;FIYAT\nTD-1;A;2.500\nTD-2;B;1.234,50\nTD-3;C;1,234.50\nTD-4;D;12.75\n";
    const auto mixedRun = admin(db, "import stock '" + mixed.string() + "'");
    EXPECT_EQ(mixedRun.status, 3) << mixedRun.output;
    EXPECT_NE(mixedRun.output.find("satır 2 (TD-1): FIYAT sütunundaki \"2.500\" iki türlü okunabilir, 2.500,00 ya da "
                                   "2,5"),
              std::string::npos)
        << mixedRun.output;
    EXPECT_NE(mixedRun.output.find("satır 4 (TD-3): FIYAT sütunundaki \"1,234.50\" sayı olarak okunamadı"),
              std::string::npos)
        << mixedRun.output;

    // A workbook's number cells are numbers: 1.001 stays one and a bit.
    const auto xlsx = importFile("sayilar.xlsx");
    lxw_workbook* book = workbook_new(xlsx.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Stok");
    const char* header[] = {"KOD", "ADI", "FIYAT"};
    for (lxw_col_t c = 0; c < 3; ++c) worksheet_write_string(sheet, 0, c, header[c], nullptr);
    worksheet_write_string(sheet, 1, 0, "XN-1", nullptr);
    worksheet_write_string(sheet, 1, 1, "Pul", nullptr);
    worksheet_write_number(sheet, 1, 2, 1.001, nullptr);
    worksheet_write_string(sheet, 2, 0, "XN-2", nullptr);
    worksheet_write_string(sheet, 2, 1, "Somun", nullptr);
    worksheet_write_string(sheet, 2, 2, "1.125", nullptr);  // a text cell: Turkish
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    const auto xlsxRun = admin(db, "import stock '" + xlsx.string() + "'");
    EXPECT_EQ(xlsxRun.status, 0) << xlsxRun.output;

    struct Case {
        const char* code;
        const char* kurus;
    };
    const Case stored[] = {{"TL-1", "250000"}, {"TL-2", "125000000"}, {"TL-3", "90000"}, {"TD-1", "<none>"},
                           {"TD-2", "123450"}, {"TD-3", "<none>"},    {"TD-4", "1275"},  {"XN-1", "100"},
                           {"XN-2", "112500"}};
    for (const auto& c : stored) EXPECT_EQ(kurus(db, c.code), c.kurus) << c.code;
}

TEST(FileImport, APriceThatJumpsIsHeldUntilConfirmed)
{
    const std::string db = seededDatabaseCopy();
    const auto first = importFile("ilk.csv");
    std::ofstream(first) << "KOD;ADI;FIYAT;KAMPFIYAT\nPJ-1;Balata;2,50;\nPJ-2;Disk;100;90\n";
    ASSERT_EQ(admin(db, "import stock '" + first.string() + "'").status, 0);

    // The list written #.##0 by mistake: a thousandfold on PJ-1, an ordinary change on PJ-2.
    const auto jump = importFile("sicrama.csv");
    std::ofstream(jump) << "KOD;ADI;FIYAT;KAMPFIYAT\nPJ-1;Balata;2.500;\nPJ-2;Disk;120;15\n";
    const auto held = admin(db, "import stock '" + jump.string() + "'");
    EXPECT_EQ(held.status, 3) << held.output;
    EXPECT_NE(held.output.find("satır 2 (PJ-1): FIYAT sütunu 2,50 TL'den 2.500,00 TL'ye çıkıyor (1.000 kat; sınır 5 kat)."
                               " Bekletildi; doğruysa dosyayı --confirm ile yeniden aktarın. [price_jump]"),
              std::string::npos)
        << held.output;
    // A campaign price falling to a sixth is held as well.
    EXPECT_NE(held.output.find("satır 3 (PJ-2): KAMPFIYAT sütunu 90,00 TL'den 15,00 TL'ye düşüyor (6 kat"),
              std::string::npos)
        << held.output;
    EXPECT_NE(held.output.find("2 fiyatı sınırdan çok değişen satır bekletildi"), std::string::npos) << held.output;
    EXPECT_EQ(kurus(db, "PJ-1"), "250");
    EXPECT_EQ(kurus(db, "PJ-2"), "10000");

    const auto confirmed = admin(db, "import stock '" + jump.string() + "' --confirm");
    EXPECT_EQ(confirmed.status, 0) << confirmed.output;
    EXPECT_EQ(kurus(db, "PJ-1"), "250000");
    EXPECT_EQ(kurus(db, "PJ-2"), "12000");

    // The dealer's factor: none at all, then a tight one, for the older whole-file command too.
    EXPECT_EQ(admin(db, "set-price-jump 1").status, 1);
    EXPECT_EQ(admin(db, "set-price-jump yok").status, 0);
    const auto back = importFile("geri.csv");
    std::ofstream(back) << "KOD;ADI;FIYAT\nPJ-1;Balata;2,50\n";
    EXPECT_EQ(admin(db, "import stock '" + back.string() + "'").status, 0);
    EXPECT_EQ(kurus(db, "PJ-1"), "250");
    EXPECT_EQ(admin(db, "set-price-jump 1,5").status, 0);
    const auto rise = importFile("artis.csv");
    std::ofstream(rise) << "KOD;ADI;FIYAT\nPJ-1;Balata;4,00\n";
    const auto stopped = admin(db, "import-csv '" + rise.string() + "'");
    EXPECT_EQ(stopped.status, 1) << stopped.output;
    EXPECT_NE(stopped.output.find("satır 2: FIYAT 2,50 TL'den 4,00 TL'ye değişiyor (sınır 1,5 kat)"), std::string::npos)
        << stopped.output;
    EXPECT_EQ(kurus(db, "PJ-1"), "250");
    EXPECT_EQ(admin(db, "import-csv '" + rise.string() + "' --confirm").status, 0);
    EXPECT_EQ(kurus(db, "PJ-1"), "400");
}

} // namespace
} // namespace durnak::testing
