#include "admin/file_commands.hpp"

#include <fstream>
#include <iostream>
#include <stdexcept>

#include <soci/soci.h>

#include "admin/arguments.hpp"
#include "admin/order_export.hpp"
#include "admin/progress_report.hpp"
#include "records/record_reader.hpp"
#include "store/migrations.hpp"
#include "store/store.hpp"

namespace durnak::admin {

namespace {

using server::records::FileFormat;

constexpr const char* kUsage =
    "  export orders [--after İMLEÇ] [--format csv|ndjson|xlsx] [--out DOSYA]\n"
    "                                        imleçten sonraki siparişleri dosyaya yazar (API'deki sipariş\n"
    "                                        akışının aynısı); sonraki imleç sonda yazılır\n";

FileFormat formatNamed(const std::string& name)
{
    if (name == "csv") return FileFormat::Csv;
    if (name == "ndjson") return FileFormat::Ndjson;
    if (name == "xlsx") return FileFormat::Xlsx;
    throw std::runtime_error("--format csv, ndjson ya da xlsx olmalı: " + name);
}

int exportCommand(soci::session& sql, const std::map<std::string, std::string>& options,
                  const std::vector<std::string>& positional)
{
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

const char* fileCommandsUsage() { return kUsage; }

int runFileCommand(const std::string& dbPath, const std::string& command,
                   const std::map<std::string, std::string>& options, const std::vector<std::string>& positional)
{
    if (command != "export") return -1;
    server::Store store({dbPath, 1});
    soci::session sql(store.pool());
    server::applyMigrations(sql, server::schemaMigrations());
    try {
        return exportCommand(sql, options, positional);
    } catch (const server::records::RecordFileError& e) {
        throw std::runtime_error(e.what());
    }
}

} // namespace durnak::admin
