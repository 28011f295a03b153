// durnak-admin: creates and fills the dealer's database and manages accounts.
// Usage: durnak-admin --db PATH <command> [options]; `durnak-admin help` lists the commands,
// `durnak-admin help COMMAND` shows one. The commands are in admin/command_table.cpp.

#include <iostream>
#include <string>

#include <soci/soci.h>

#include "admin/command_table.hpp"
#include "store/migrations.hpp"
#include "store/store.hpp"

namespace {

using namespace durnak;

struct CommandLine {
    std::string dbPath;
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
        } else if (a.rfind("--", 0) == 0) {
            const std::string name = a.substr(2);
            if (admin::isFlag(name) || i + 1 >= argc) args.options[name] = "1";
            else args.options[name] = argv[++i];
        } else if (args.command.empty()) {
            args.command = a;
        } else {
            args.positional.push_back(a);
        }
    }
    return line;
}

int execute(const admin::Command& command, const CommandLine& line)
{
    if (command.needs != admin::Needs::Database) return command.run({line.args, line.dbPath});
    server::Store store({line.dbPath, 1});
    soci::session sql(store.pool());
    const int steps = server::applyMigrations(sql, server::schemaMigrations());
    return command.run({line.args, line.dbPath, &sql, steps});
}

} // namespace

int main(int argc, char* argv[])
{
    const CommandLine line = read(argc, argv);
    if (line.args.command.empty()) {
        std::cout << admin::fullUsage();
        return 2;
    }
    const admin::Command* command = admin::findCommand(line.args.command);
    if (!command) {
        std::cerr << "durnak-admin: bilinmeyen komut: " << line.args.command << "\n" << admin::fullUsage();
        return 2;
    }
    if (command->needs != admin::Needs::Nothing && line.dbPath.empty()) {
        std::cerr << "durnak-admin: --db PATH gerekli\n" << admin::fullUsage();
        return 2;
    }
    try {
        return execute(*command, line);
    } catch (const std::exception& e) {
        std::cerr << "durnak-admin: " << e.what() << "\n";
        return 1;
    }
}
