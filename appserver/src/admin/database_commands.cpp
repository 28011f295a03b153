// The database as a whole: its schema, demo data, backups.

#include <chrono>
#include <iostream>
#include <stdexcept>

#include <soci/soci.h>

#include "admin/account_commands.hpp"
#include "admin/command.hpp"
#include "admin/seed.hpp"
#include "admin/shipping_commands.hpp"
#include "ops/backup.hpp"
#include "store/migrations.hpp"
#include "store/store.hpp"

namespace durnak::admin {

namespace {

// The schema steps run whenever the tool opens the database; init only reports them.
int init(const Invocation& call)
{
    std::cout << call.dbPath << ": şema sürümü " << server::schemaVersion(call.sql()) << " (" << call.schemaSteps
              << " adım)\n";
    std::cout << missingShippingChoices(call.sql());
    return 0;
}

int seed(const Invocation& call)
{
    SeedOptions options;
    if (call.args.has("items")) options.items = static_cast<std::size_t>(intNumber(call.args.need("items"), "--items"));
    options.pictures = !call.args.has("no-pictures");
    seedDemo(call.sql(), options, std::cout);
    printUsers(call.sql());
    return 0;
}

// Backups work on the file as it is: no schema step runs on a database being copied.
const std::string& backupFile(const Invocation& call)
{
    if (call.args.positional.size() != 1) throw std::runtime_error(call.args.command + " DOSYA");
    if (server::isPostgresUrl(call.dbPath))
        throw std::runtime_error("PostgreSQL veritabanı için pg_dump / pg_restore kullanın (README)");
    return call.args.positional[0];
}

int backup(const Invocation& call)
{
    const std::string& file = backupFile(call);
    server::ops::backupDatabase(call.dbPath, file);
    std::cout << "yedek alındı: " << file << "\n";
    return 0;
}

int restore(const Invocation& call)
{
    const std::string& file = backupFile(call);
    const auto kept = server::ops::restoreDatabase(file, call.dbPath, std::chrono::system_clock::now());
    if (kept) std::cout << "yerine konan veritabanının kopyası: " << kept->string() << "\n";
    std::cout << "geri yüklendi: " << file << " -> " << call.dbPath << "\n";
    return 0;
}

} // namespace

Commands databaseCommands()
{
    return {
        {.name = "init",
         .usage = "  init                                  veritabanını oluşturur / günceller\n",
         .run = init},
        {.name = "seed",
         .usage = "  seed [--items N] [--no-pictures]      demo verisi (varsayılan 20000 stok, her 4 stoktan birine "
                  "resim)\n",
         .run = seed,
         .flags = {"no-pictures"}},
        {.name = "backup",
         .needs = Needs::DatabasePath,
         .usage = "  backup DOSYA                          çalışan veritabanının tutarlı bir kopyasını alır (SQLite)\n",
         .run = backup},
        {.name = "restore",
         .needs = Needs::DatabasePath,
         .usage = "  restore DOSYA                         denetlenen bir yedeği geri yükler (sunucu durmuşken; eskisinin\n"
                  "                                        kopyası yanında saklanır)\n",
         .run = restore},
    };
}

} // namespace durnak::admin
