// Keys of the dealer's business systems for the HTTP API, and where their orders are sent.

#include <iostream>
#include <optional>
#include <stdexcept>

#include <soci/soci.h>

#include "admin/command.hpp"
#include "api/api_keys.hpp"
#include "api/webhooks.hpp"

namespace durnak::admin {

namespace {

constexpr const char* kUsage =
    "  api-key create --name AD --scope orders:read,orders:write,catalogue:write,customers:write,accounts:write\n"
    "                 [--webhook URL]        API anahtarı oluşturur; anahtar yalnızca bir kez gösterilir\n"
    "  api-key list                          API anahtarlarını listeler\n"
    "  api-key revoke NO                     API anahtarını iptal eder\n"
    "  api-key webhook NO URL [--new-secret] yeni siparişleri URL'ye imzalı olarak gönderir\n"
    "  api-key webhook NO --clear            siparişlerin gönderimini durdurur\n";

// Prints nothing when setWebhook returned no secret, so a secret is shown only on the calls that
// return one.
void printSecret(const std::optional<std::string>& secret)
{
    if (secret)
        std::cout << "webhook imza anahtarı; yalnızca şimdi gösterilir, alıcıda saklayın:\n" << *secret << "\n";
}

int apiKey(const Invocation& call)
{
    const auto& options = call.args.options;
    const auto& positional = call.args.positional;
    // Each action needs an exact count of positional words; anything else falls through to the
    // usage error at the end.
    if (positional.empty()) throw std::runtime_error("api-key create|list|revoke");
    const std::string& action = positional[0];
    soci::session& sql = call.sql();

    if (action == "create" && positional.size() == 1) {
        const auto made =
            server::api::createKey(sql, option(options, "name"), server::api::parseScopes(option(options, "scope")));
        std::cout << "anahtar #" << made.id << " oluşturuldu; yalnızca şimdi gösterilir, saklayın:\n"
                  << made.key << "\n";
        // A webhook given at creation is set with false for a new secret, the same as webhook NO
        // URL without --new-secret.
        if (options.count("webhook")) printSecret(server::api::setWebhook(sql, made.id, option(options, "webhook"), false));
        return 0;
    }
    if (action == "list" && positional.size() == 1) {
        // Revocation time and webhook URL are printed only when non-empty, and each key appears
        // only as its prefix.
        for (const auto& k : server::api::listKeys(sql))
            std::cout << "#" << k.id << "  " << k.prefix << "…  " << k.name << "  [" << k.scopes << "]  "
                      << k.createdAt << (k.revokedAt.empty() ? "" : "  iptal: " + k.revokedAt)
                      << (k.webhookUrl.empty() ? "" : "  webhook: " + k.webhookUrl) << "\n";
        return 0;
    }
    if (action == "revoke" && positional.size() == 2) {
        // A false result from revokeKey becomes an error, so revoking an unknown key number fails
        // instead of reporting success.
        if (!server::api::revokeKey(sql, number(positional[1], "NO")))
            throw std::runtime_error("geçerli bir #" + positional[1] + " anahtarı yok");
        std::cout << "anahtar #" << positional[1] << " iptal edildi\n";
        return 0;
    }
    // The --clear form is tested before the set form; it takes two positional words, the set form
    // three.
    if (action == "webhook" && positional.size() == 2 && options.count("clear")) {
        const long long id = number(positional[1], "NO");
        if (!server::api::clearWebhook(sql, id)) throw std::runtime_error("#" + positional[1] + " anahtarının webhook'u yok");
        std::cout << "anahtar #" << id << " webhook'u kaldırıldı\n";
        return 0;
    }
    if (action == "webhook" && positional.size() == 3) {
        const long long id = number(positional[1], "NO");
        // --new-secret passes true to setWebhook; any secret it returns is printed after the URL.
        const auto secret = server::api::setWebhook(sql, id, positional[2], options.count("new-secret") > 0);
        std::cout << "anahtar #" << id << " webhook: " << positional[2] << "\n";
        printSecret(secret);
        return 0;
    }
    throw std::runtime_error(
        "api-key create --name AD --scope ... [--webhook URL] | api-key list | api-key revoke NO |"
        " api-key webhook NO (URL [--new-secret] | --clear)");
}

} // namespace

Commands apiKeyCommands()
{
    // clear and new-secret are listed as flags, the options api-key uses without a value.
    return {{.name = "api-key", .usage = kUsage, .run = apiKey, .flags = {"clear", "new-secret"}}};
}

} // namespace durnak::admin
