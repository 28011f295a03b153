// The dealer's data as files, for an accounting program that cannot use the HTTP API.

#include <fstream>
#include <iostream>
#include <stdexcept>

#include <soci/soci.h>

#include "admin/command.hpp"
#include "admin/csv_import.hpp"
#include "admin/order_export.hpp"
#include "admin/progress_report.hpp"
#include "domain/stock_notices.hpp"
#include "erp/erp_import.hpp"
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
    "  import stock|customers|invoices|collections|movements DOSYA [--dry-run]\n"
    "                                        CSV (; ya da , ayraçlı, UTF-8 ya da Windows-1254), NDJSON ya da\n"
    "                                        .xlsx dosyasını satır satır saklar; hatalı satırları listeler\n"
    "                                        (çıkış kodu 3); --dry-run yalnızca denetler, hiçbir şey saklamaz\n";

// Lines stored in one transaction: a run cut off keeps every whole batch before it, and the
// records are stored by their keys, so the same file again finishes the job.
constexpr std::size_t kBatch = 2000;
constexpr int kSomeRefused = 3;

struct ImportTally {
    std::size_t lines = 0, inserted = 0, updated = 0, passive = 0, refused = 0, available = 0;
};

void count(ImportTally& tally, const server::erp::LineResult& result)
{
    switch (result.outcome) {
    case server::erp::LineOutcome::Inserted: ++tally.inserted; break;
    case server::erp::LineOutcome::Updated: ++tally.updated; break;
    case server::erp::LineOutcome::Passive: ++tally.passive; break;
    case server::erp::LineOutcome::Refused: ++tally.refused; break;
    }
    tally.available += result.becameAvailable;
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
    // Files carry columns of their own (a note, a total) next to the ones stored.
    server::erp::ErpImporter importer(sql, *kind, {.refuseUnknownFields = false});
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
    if (tally.available) std::cout << ", " << tally.available << " stok yeniden var";
    if (noticesDue) std::cout << ", " << noticesDue << " \"Gelince Haber Ver\" isteği bildirilecek";
    std::cout << (dryRun ? " (deneme: hiçbir şey saklanmadı)" : "") << "\n";
    return tally.refused ? kSomeRefused : 0;
}

// The catalogue in the dealer's old CSV layout, all or nothing.
int importCatalogue(const Invocation& call)
{
    const auto& words = call.args.positional;
    if (words.size() != 1) throw std::runtime_error("import-csv DOSYA");
    std::ifstream in(words[0], std::ios::binary);
    if (!in) throw std::runtime_error("dosya açılamadı: " + words[0]);
    const auto r = importCatalogueCsv(call.sql(), in);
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

} // namespace

Commands fileCommands()
{
    return {
        {.name = "import-csv",
         .usage = "  import-csv DOSYA                      stok kartlarını KOD'a göre ekler / günceller\n",
         .run = importCatalogue},
        {.name = "export",
         .usage = kExportUsage,
         .run = exportCommand},
        {.name = "import",
         .usage = kImportUsage,
         .run = importCommand,
         .flags = {"dry-run"}},
    };
}

} // namespace durnak::admin
