#include "admin/command_table.hpp"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace durnak::admin {

namespace {

constexpr const char* kToolUsage =
    "durnak-admin --db PATH <komut> [seçenekler]\n"
    "  (şifre içeren bir veritabanı adresi --db yerine DURNAK_DB ortam değişkeninden ya da --db-stdin ile\n"
    "  standart girdinin ilk satırından)\n\n";

Commands helpCommands()
{
    const auto help = [](const Invocation& call) {
        const auto& words = call.args.positional;
        if (words.empty()) {
            std::cout << fullUsage();
            return 0;
        }
        const Command* command = words.size() == 1 ? findCommand(words[0]) : nullptr;
        if (!command) {
            std::cerr << "durnak-admin: bilinmeyen komut: " << words[0] << "\n" << fullUsage();
            return 2;
        }
        std::cout << command->usage;
        return 0;
    };
    return {{.name = "help",
             .needs = Needs::Nothing,
             .usage = "  help [KOMUT]                          komutları ya da bir komutun kullanımını yazar\n",
             .run = help}};
}

Commands allCommands()
{
    Commands all;
    for (const auto family : {databaseCommands, accountCommands, customerCommands, contentCommands, fileCommands,
                              webCommands, apiKeyCommands, shippingCommands, statusCommands, tlsCommands,
                              helpCommands}) {
        for (Command& command : family()) {
            // Two families claiming one word would leave one of them unreachable.
            const bool taken = std::any_of(all.begin(), all.end(), [&](const Command& c) { return c.name == command.name; });
            if (taken) throw std::logic_error("durnak-admin: komut iki kez tanımlı: " + command.name);
            all.push_back(std::move(command));
        }
    }
    return all;
}

} // namespace

const Commands& commandTable()
{
    static const Commands table = allCommands();
    return table;
}

const Command* findCommand(const std::string& name)
{
    const Commands& table = commandTable();
    const auto it = std::find_if(table.begin(), table.end(), [&](const Command& c) { return c.name == name; });
    return it == table.end() ? nullptr : &*it;
}

bool isFlag(const std::string& name)
{
    return std::any_of(commandTable().begin(), commandTable().end(), [&](const Command& c) {
        return std::find(c.flags.begin(), c.flags.end(), name) != c.flags.end();
    });
}

std::string fullUsage()
{
    std::string usage = kToolUsage;
    for (const Command& command : commandTable()) usage += command.usage;
    return usage;
}

} // namespace durnak::admin
