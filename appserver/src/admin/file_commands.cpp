// The dealer's data as files, for an accounting program that cannot use the HTTP API.

#include <fstream>
#include <iostream>
#include <stdexcept>

#include <soci/soci.h>

#include "admin/command.hpp"
#include "admin/csv_import.hpp"
#include "admin/order_export.hpp"
#include "admin/progress_report.hpp"
#include "domain/amount_text.hpp"
#include "domain/stock_notices.hpp"
#include "erp/erp_import.hpp"
#include "erp/record_values.hpp"
#include "records/record_reader.hpp"
#include "store/rows.hpp"

namespace durnak::admin {

namespace {

using server::records::FileFormat;

constexpr const char* kExportUsage =
    "  export orders [--after İMLEÇ] [--format csv|ndjson|xlsx] [--out DOSYA]\n"
    "                                        imleçten sonraki siparişleri dosyaya yazar (API'deki sipariş\n"
    "                                        akışının aynısı); sonraki imleç sonda yazılır\n";
constexpr const char* kImportUsage =
    "  import stock|customers|invoices|collections|movements DOSYA [--dry-run] [--confirm]\n"
    "                                        CSV (; ya da , ayraçlı, UTF-8 ya da Windows-1254), NDJSON ya da\n"
    "                                        .xlsx dosyasını satır satır saklar; hatalı satırları listeler\n"
    "                                        (çıkış kodu 3); --dry-run yalnızca denetler, hiçbir şey saklamaz;\n"
    "                                        tutarlar Türkçe yazılır (1.234,50); sınırdan çok değişen fiyatlar\n"
    "                                        bekletilir, --confirm onları da saklar\n";
constexpr const char* kPriceJumpUsage =
    "  set-price-jump KAT|yok                bir fiyat bu kattan çok değişirse içe aktarma onay ister\n"
    "                                        (varsayılan 5; yok: her değişiklik alınır)\n";

// Lines stored in one transaction: a run cut off keeps every whole batch before it, and the
// records are stored by their keys, so the same file again finishes the job.
constexpr std::size_t kBatch = 2000;
constexpr int kSomeRefused = 3;

struct ImportTally {
    std::size_t lines = 0, inserted = 0, updated = 0, passive = 0, refused = 0, held = 0, available = 0;
};

void count(ImportTally& tally, const server::erp::LineResult& result)
{
    switch (result.outcome) {
    case server::erp::LineOutcome::Inserted: ++tally.inserted; break;
    case server::erp::LineOutcome::Updated: ++tally.updated; break;
    case server::erp::LineOutcome::Passive: ++tally.passive; break;
    case server::erp::LineOutcome::Refused: ++(result.code == "price_jump" ? tally.held : tally.refused); break;
    }
    tally.available += result.becameAvailable;
}

// How each column writes its amounts, over the whole file, so that "2.500" is judged by the
// lines after it too.
server::erp::AmountColumns amountColumnsOf(const std::string& file)
{
    server::erp::AmountColumns columns;
    auto records = server::records::openRecords(file);
    while (auto record = records->next()) columns.note(record->fields);
    return columns;
}

int importCommand(const Invocation& call)
{
    soci::session& sql = call.sql();
    const auto& options = call.args.options;
    const auto& positional = call.args.positional;
    const auto kind = positional.size() == 2 ? server::erp::recordKindNamed(positional[0]) : std::nullopt;
    if (!kind) throw std::runtime_error("import stock|customers|invoices|collections|movements DOSYA [--dry-run]");
    const bool dryRun = options.count("dry-run") > 0;
    auto records = server::records::openRecords(positional[1]);
    const auto amounts = amountColumnsOf(positional[1]);
    server::erp::ImportOptions importOptions;
    // Files carry columns of their own (a note, a total) next to the ones stored.
    importOptions.refuseUnknownFields = false;
    importOptions.fileColumns = true;
    importOptions.amountColumns = &amounts;
    importOptions.priceJumpFactor = server::erp::storedPriceJumpFactor(sql);
    importOptions.allowPriceJumps = options.count("confirm") > 0;
    importOptions.priceJumpHint = "Bekletildi; doğruysa dosyayı --confirm ile yeniden aktarın.";
    server::erp::ErpImporter importer(sql, *kind, std::move(importOptions));
    ProgressReport progress(std::cerr, ProgressReport::stderrIsTerminal(), "içe aktarma", "satır",
                            records->bytesTotal());

    ImportTally tally;
    std::size_t inBatch = 0;
    std::vector<std::int64_t> backInStock;  // this batch's items available again
    std::size_t noticesDue = 0;
    const auto commit = [&](server::db::WriteTransaction& t) {
        noticesDue += server::domain::stockBecameAvailable(sql, backInStock);
        backInStock.clear();
        t.commit();
    };
    auto batch = std::make_unique<server::db::WriteTransaction>(sql);
    while (auto record = records->next()) {
        ++tally.lines;
        server::erp::LineResult result;
        if (!record->error.empty()) {
            result.code = "unreadable_line";
            result.message = record->error;
        } else {
            result = importer.apply(record->fields);
        }
        count(tally, result);
        if (result.becameAvailable) backInStock.push_back(result.stokno);
        if (result.outcome == server::erp::LineOutcome::Refused)
            std::cout << "satır " << record->line << (result.key.empty() ? "" : " (" + result.key + ")") << ": "
                      << result.message << " [" << result.code << "]\n";
        if (++inBatch == kBatch && !dryRun) {
            commit(*batch);
            batch = std::make_unique<server::db::WriteTransaction>(sql);
            inBatch = 0;
        }
        progress.update(records->bytesRead(), tally.lines);
    }
    if (!dryRun) commit(*batch);
    batch.reset();  // a dry run rolls back here
    progress.finish(tally.lines);

    std::cout << tally.lines << " satır: " << tally.inserted << " eklendi, " << tally.updated << " güncellendi, "
              << tally.passive << " pasif, " << tally.refused << " reddedildi";
    if (tally.held)
        std::cout << ", " << tally.held << " fiyatı sınırdan çok değişen satır bekletildi (doğruysa --confirm ile"
                  << " yeniden aktarın)";
    if (tally.available) std::cout << ", " << tally.available << " stok yeniden var";
    if (noticesDue) std::cout << ", " << noticesDue << " \"Gelince Haber Ver\" isteği bildirilecek";
    std::cout << (dryRun ? " (deneme: hiçbir şey saklanmadı)" : "") << "\n";
    return tally.refused || tally.held ? kSomeRefused : 0;
}

// The catalogue in the dealer's old CSV layout, all or nothing.
int importCatalogue(const Invocation& call)
{
    const auto& words = call.args.positional;
    if (words.size() != 1) throw std::runtime_error("import-csv DOSYA");
    std::ifstream in(words[0], std::ios::binary);
    if (!in) throw std::runtime_error("dosya açılamadı: " + words[0]);
    const auto r = importCatalogueCsv(call.sql(), in, call.args.options.count("confirm") > 0);
    std::cout << r.inserted << " eklendi, " << r.updated << " güncellendi";
    if (r.noticesDue > 0) std::cout << ", " << r.noticesDue << " \"Gelince Haber Ver\" isteği bildirilecek";
    std::cout << "\n";
    return 0;
}

FileFormat formatNamed(const std::string& name)
{
    if (name == "csv") return FileFormat::Csv;
    if (name == "ndjson") return FileFormat::Ndjson;
    if (name == "xlsx") return FileFormat::Xlsx;
    throw std::runtime_error("--format csv, ndjson ya da xlsx olmalı: " + name);
}

int exportCommand(const Invocation& call)
{
    soci::session& sql = call.sql();
    const auto& options = call.args.options;
    const auto& positional = call.args.positional;
    if (positional.size() != 1 || positional[0] != "orders")
        throw std::runtime_error("export orders [--after İMLEÇ] [--format csv|ndjson|xlsx] [--out DOSYA]");
    const std::string afterText = option(options, "after");
    const long long after = afterText.empty() ? 0 : number(afterText, "--after");
    if (after < 0) throw std::runtime_error("--after negatif olamaz");
    const FileFormat format = formatNamed(options.count("format") ? option(options, "format") : "csv");
    const std::string out = option(options, "out");
    if (format == FileFormat::Xlsx && out.empty()) throw std::runtime_error("xlsx için --out DOSYA gerekli");

    std::ofstream file;
    if (!out.empty() && format != FileFormat::Xlsx) {
        file.open(out, std::ios::binary | std::ios::trunc);
        if (!file) throw std::runtime_error("dosya yazılamadı: " + out);
    }
    std::ostream& stream = file.is_open() ? file : std::cout;
    ProgressReport progress(std::cerr, ProgressReport::stderrIsTerminal(), "dışa aktarma", "sipariş",
                            ordersAfterCount(sql, after));
    const auto result = exportOrders(sql, after, format, stream, out, &progress);
    progress.finish(result.orders);
    std::cerr << result.orders << " sipariş (" << result.rows << " satır) yazıldı; sonraki imleç: " << result.cursor
              << "\n";
    return 0;
}

int priceJumpCommand(const Invocation& call)
{
    const auto& positional = call.args.positional;
    if (positional.size() != 1) throw std::runtime_error("set-price-jump KAT|yok");
    double factor = 0;
    if (positional[0] != "yok") {
        const auto read = server::domain::readAmountText(positional[0]);
        if (!read || read->value <= 1 || read->value > 1000)
            throw std::runtime_error("kat 1'den büyük, en çok 1000 bir sayı ya da yok olmalı: " + positional[0]);
        factor = read->value;
    }
    server::erp::storePriceJumpFactor(call.sql(), factor);
    if (factor == 0)
        std::cout << "fiyat sıçraması denetimi kapalı: içe aktarılan her fiyat değişikliği saklanır\n";
    else
        std::cout << "fiyat sıçraması sınırı " << server::domain::turkishNumber(factor)
                  << " kat: saklı fiyatın bu kattan çok üstüne ya da altına giden fiyat onay ister"
                     " (dosyada --confirm, API'de allowPriceJump=true)\n";
    return 0;
}

} // namespace

Commands fileCommands()
{
    return {
        {.name = "import-csv",
         .usage = "  import-csv DOSYA [--confirm]          stok kartlarını KOD'a göre ekler / günceller (tutarlar 1.234,50\n"
                  "                                        gibi; sınırdan çok değişen fiyat için --confirm)\n",
         .run = importCatalogue,
         .flags = {"confirm"}},
        {.name = "export",
         .usage = kExportUsage,
         .run = exportCommand},
        {.name = "import",
         .usage = kImportUsage,
         .run = importCommand,
         .flags = {"dry-run", "confirm"}},
        {.name = "set-price-jump",
         .usage = kPriceJumpUsage,
         .run = priceJumpCommand},
    };
}

} // namespace durnak::admin
