#include "admin/api_key_commands.hpp"

#include <iostream>
#include <stdexcept>

#include <soci/soci.h>

#include "admin/arguments.hpp"
#include "api/api_keys.hpp"
#include "store/migrations.hpp"
#include "store/store.hpp"

namespace durnak::admin {

namespace {

constexpr const char* kUsage =
    "  api-key create --name AD --scope orders:read,orders:write,catalogue:write,customers:write,accounts:write\n"
    "                                        API anahtarı oluşturur; anahtar yalnızca bir kez gösterilir\n"
    "  api-key list                          API anahtarlarını listeler\n"
    "  api-key revoke NO                     API anahtarını iptal eder\n";

} // namespace

const char* apiKeyCommandsUsage() { return kUsage; }

int runApiKeyCommand(const std::string& dbPath, const std::string& command,
                     const std::map<std::string, std::string>& options, const std::vector<std::string>& positional)
{
    if (command != "api-key") return -1;
    if (positional.empty()) throw std::runtime_error("api-key create|list|revoke");
    const std::string& action = positional[0];

    server::Store store({dbPath, 1});
    soci::session sql(store.pool());
    server::applyMigrations(sql, server::schemaMigrations());

    try {
        if (action == "create" && positional.size() == 1) {
            const auto made =
                server::api::createKey(sql, option(options, "name"), server::api::parseScopes(option(options, "scope")));
            std::cout << "anahtar #" << made.id << " oluşturuldu; yalnızca şimdi gösterilir, saklayın:\n"
                      << made.key << "\n";
            return 0;
        }
        if (action == "list" && positional.size() == 1) {
            for (const auto& k : server::api::listKeys(sql))
                std::cout << "#" << k.id << "  " << k.prefix << "…  " << k.name << "  [" << k.scopes << "]  "
                          << k.createdAt << (k.revokedAt.empty() ? "" : "  iptal: " + k.revokedAt) << "\n";
            return 0;
        }
        if (action == "revoke" && positional.size() == 2) {
            if (!server::api::revokeKey(sql, number(positional[1], "NO")))
                throw std::runtime_error("geçerli bir #" + positional[1] + " anahtarı yok");
            std::cout << "anahtar #" << positional[1] << " iptal edildi\n";
            return 0;
        }
    } catch (const std::invalid_argument& e) {
        throw std::runtime_error(e.what());
    }
    throw std::runtime_error("api-key create --name AD --scope ... | api-key list | api-key revoke NO");
}

} // namespace durnak::admin
