// durnak-admin: creates and fills the dealer's database and manages accounts.
// Usage: durnak-admin --db PATH <command> [options]; `durnak-admin help` lists the commands,
// `durnak-admin help COMMAND` shows one. The commands are in admin/command_table.cpp.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include <soci/soci.h>

#include "admin/command_table.hpp"
#include "admin/secret_input.hpp"
#include "config.hpp"
#include "store/migrations.hpp"
#include "store/store.hpp"

namespace {

using namespace durnak;

struct CommandLine {
    std::string dbPath;
    bool dbFromInput = false;  // --db-stdin
    std::string settings = server::kInstalledSettings;
    admin::Arguments args;
};

CommandLine read(int argc, char* argv[])
{
    CommandLine line;
    admin::Arguments& args = line.args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--db" && i + 1 < argc) {
            line.dbPath = argv[++i];
        } else if (a == "--db-stdin") {
            line.dbFromInput = true;
        } else if (a == "--config" && i + 1 < argc) {
            line.settings = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            // A repeated --scope adds to the list ("--scope a --scope b" as "--scope a,b").
            const std::string name = a.substr(2);
            if (admin::isFlag(name) || i + 1 >= argc) args.options[name] = "1";
            else if (name == "scope" && args.options.count(name)) args.options[name] += std::string(",") + argv[++i];
            else args.options[name] = argv[++i];
        } else if (args.command.empty()) {
            args.command = a;
        } else {
            args.positional.push_back(a);
        }
    }
    return line;
}

// The database of the server's settings file, or empty when there is none.
std::string installedDatabase(const std::string& settings)
{
    if (!std::filesystem::exists(settings)) return {};
    server::ServerConfig config;
    server::applyConfigFile(config, settings);
    return config.databasePath;
}

int execute(const admin::Command& command, const CommandLine& line)
{
    if (command.needs != admin::Needs::Database) return command.run({line.args, line.dbPath, nullptr, 0, line.settings});
    // Only init makes a new database.
    if (command.name != "init")
        server::requireDatabase(line.dbPath, "Yeni bir veritabanı için önce: durnak-admin --db " + line.dbPath + " init");
    server::Store store({line.dbPath, 1});
    soci::session sql(store.pool());
    const int steps = server::applyMigrations(sql, server::schemaMigrations());
    return command.run({line.args, line.dbPath, &sql, steps, line.settings});
}

} // namespace

int main(int argc, char* argv[])
{
    CommandLine line = read(argc, argv);
    if (line.args.command.empty()) {
        std::cout << admin::fullUsage();
        return 2;
    }
    const admin::Command* command = admin::findCommand(line.args.command);
    if (!command) {
        std::cerr << "durnak-admin: bilinmeyen komut: " << line.args.command << "\n" << admin::fullUsage();
        return 2;
    }
    // A database address with a password: from standard input or the environment, where other
    // users of the machine cannot read it as they can a command line.
    if (admin::holdsPassword(line.dbPath))
        std::cerr << "durnak-admin: uyarı: --db içindeki şifre komut satırında bu makinenin öteki kullanıcılarınca"
                     " görülebilir; DURNAK_DB ortam değişkenini ya da --db-stdin kullanın\n";
    if (line.dbFromInput) {
        std::getline(std::cin, line.dbPath);
        if (!line.dbPath.empty() && line.dbPath.back() == '\r') line.dbPath.pop_back();
    }
    if (const char* fromEnvironment = std::getenv("DURNAK_DB"); line.dbPath.empty() && fromEnvironment)
        line.dbPath = fromEnvironment;
    try {
        if (command->needs != admin::Needs::Nothing && line.dbPath.empty())
            line.dbPath = installedDatabase(line.settings);
    } catch (const std::exception& e) {
        std::cerr << "durnak-admin: " << line.settings << ": " << e.what() << "\n";
        return 2;
    }
    if (command->needs != admin::Needs::Nothing && line.dbPath.empty()) {
        std::cerr << "durnak-admin: --db PATH gerekli (" << line.settings << " yok)\n" << admin::fullUsage();
        return 2;
    }
    try {
        return execute(*command, line);
    } catch (const soci::soci_error& e) {
        // The database's own words, never the statement with its values (a new hash, say).
        std::cerr << "durnak-admin: veritabanı işlemi yapılamadı: " << e.get_error_message() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "durnak-admin: " << e.what() << "\n";
        return 1;
    }
}
