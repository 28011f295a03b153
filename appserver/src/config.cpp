#include "config.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "ops/address_filter.hpp"
#include "text.hpp"

namespace durnak::server {
namespace {

std::string_view trim(std::string_view s)
{
    return trimmed(s, " \t\r");
}

std::uint64_t parseNumber(std::string_view key, std::string_view text, std::uint64_t min, std::uint64_t max)
{
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw ConfigError(std::string(key) + ": " + std::to_string(min) + " ile " + std::to_string(max) +
                          " arasında bir tam sayı bekleniyor, verilen: '" + std::string(text) + "'");
    return value;
}

bool parseFlag(std::string_view key, std::string_view text)
{
    if (text == "true" || text == "yes" || text == "on" || text == "1") return true;
    if (text == "false" || text == "no" || text == "off" || text == "0") return false;
    throw ConfigError(std::string(key) + ": true ya da false bekleniyor, verilen: '" + std::string(text) + "'");
}

void applySetting(ServerConfig& config, std::string_view key, std::string_view value)
{
    constexpr std::uint64_t kMaxTimeout = 24 * 3600;
    if (key == "address") {
        if (value.empty()) throw ConfigError("address: boş olamaz");
        config.address = value;
    } else if (key == "port") {
        config.port = static_cast<std::uint16_t>(parseNumber(key, value, 0, 65535));
    } else if (key == "web_port") {
        config.webPort = static_cast<std::uint16_t>(parseNumber(key, value, 0, 65535));
    } else if (key == "database") {
        if (value.empty()) throw ConfigError("database: boş olamaz");
        config.databasePath = value;
    } else if (key == "create_database") {
        config.createDatabase = parseFlag(key, value);
    } else if (key == "idle_timeout") {
        config.idleTimeout = std::chrono::seconds(parseNumber(key, value, 1, kMaxTimeout));
    } else if (key == "push_idle_timeout") {
        config.pushIdleTimeout = std::chrono::seconds(parseNumber(key, value, 1, kMaxTimeout));
    } else if (key == "frame_timeout") {
        config.frameTimeout = std::chrono::seconds(parseNumber(key, value, 1, kMaxTimeout));
    } else if (key == "max_connections") {
        config.maxConnections = parseNumber(key, value, 1, 1'000'000);
    } else if (key == "max_connections_per_address") {
        config.maxConnectionsPerAddress = parseNumber(key, value, 1, 1'000'000);
    } else if (key == "workers") {
        config.workerThreads = parseNumber(key, value, 0, 256);
    } else if (key == "test_methods") {
        config.testMethods = parseFlag(key, value);
    } else if (key == "web_threads") {
        config.webThreads = parseNumber(key, value, 1, 64);
    } else if (key == "smtp_url") {
        if (!value.empty() && value.rfind("smtp://", 0) != 0 && value.rfind("smtps://", 0) != 0)
            throw ConfigError("smtp_url: smtp://sunucu:port ya da smtps://sunucu:port bekleniyor");
        config.smtpUrl = value;
    } else if (key == "smtp_user") {
        config.smtpUser = value;
    } else if (key == "smtp_password") {
        config.smtpPassword = value;
    } else if (key == "smtp_starttls") {
        config.smtpStartTls = parseFlag(key, value);
    } else if (key == "mail_from") {
        config.mailFrom = value;
    } else if (key == "mail_to") {
        config.mailTo = value;
    } else if (key == "mail_retry_min") {
        config.mailRetryMin = std::chrono::seconds(parseNumber(key, value, 1, kMaxTimeout));
    } else if (key == "mail_retry_max") {
        config.mailRetryMax = std::chrono::seconds(parseNumber(key, value, 1, kMaxTimeout));
    } else if (key == "webhook_retry_min") {
        config.webhookRetryMin = std::chrono::seconds(parseNumber(key, value, 1, kMaxTimeout));
    } else if (key == "webhook_retry_max") {
        config.webhookRetryMax = std::chrono::seconds(parseNumber(key, value, 1, kMaxTimeout));
    } else if (key == "webhook_timeout") {
        config.webhookTimeout = std::chrono::seconds(parseNumber(key, value, 1, 600));
    } else if (key == "outbox_keep_days") {
        config.outboxKeep = std::chrono::days(parseNumber(key, value, 0, 36500));
    } else if (key == "metrics_allow") {
        try {
            ops::AddressFilter check(value);
        } catch (const std::invalid_argument& e) {
            throw ConfigError("metrics_allow: " + std::string(e.what()));
        }
        config.metricsAllow = value;
    } else if (key == "trusted_proxies") {
        try {
            ops::AddressFilter check(value);
        } catch (const std::invalid_argument& e) {
            throw ConfigError("trusted_proxies: " + std::string(e.what()));
        }
        config.trustedProxies = value;
    } else if (key == "tls_cert") {
        config.tlsCertificate = value;
    } else if (key == "tls_key") {
        config.tlsKey = value;
    } else if (key == "allow_plain_outbound") {
        config.allowPlainOutbound = parseFlag(key, value);
    } else if (key == "allow_plain") {
        config.allowPlain = parseFlag(key, value);
    } else if (key == "backup_dir") {
        config.backupDir = value;
    } else if (key == "backup_every_hours") {
        config.backupEvery = std::chrono::hours(parseNumber(key, value, 0, 24 * 366));
    } else if (key == "backup_keep") {
        config.backupKeep = parseNumber(key, value, 1, 100000);
    } else {
        throw ConfigError("bilinmeyen ayar '" + std::string(key) + "'");
    }
}

} // namespace

void applyConfigText(ServerConfig& config, std::string_view text, std::string_view origin)
{
    int lineNumber = 0;
    while (!text.empty()) {
        const auto eol = text.find('\n');
        std::string_view line = trim(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                throw ConfigError(std::string(origin) + ":" + std::to_string(lineNumber) + ": kapanmayan bölüm başlığı");
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            throw ConfigError(std::string(origin) + ":" + std::to_string(lineNumber) + ": anahtar = değer bekleniyor");
        try {
            applySetting(config, trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
        } catch (const ConfigError& e) {
            throw ConfigError(std::string(origin) + ":" + std::to_string(lineNumber) + ": " + e.what());
        }
    }
}

void applyConfigFile(ServerConfig& config, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ConfigError("ayar dosyası okunamadı: " + path);
    std::ostringstream text;
    text << in.rdbuf();
    applyConfigText(config, text.str(), path);
}

void checkTransport(const ServerConfig& config)
{
    if (config.tlsCertificate.empty() != config.tlsKey.empty())
        throw ConfigError("tls_cert ve tls_key birlikte verilir: hem sertifikayı hem anahtarını verin");
    if (!config.smtpUrl.empty() && config.smtpUrl.rfind("smtp://", 0) == 0 && !config.smtpStartTls &&
        !config.allowPlainOutbound)
        throw ConfigError("smtp_url " + config.smtpUrl +
                          " postayı ve SMTP şifresini açık gönderir: smtps:// ya da smtp_starttls = true kullanın; "
                          "kapalı bir ağdaki posta sunucusu için allow_plain_outbound = true verin");
    if (!config.tls() && !config.allowPlain)
        throw ConfigError("TLS sertifikası yok: --tls-cert DOSYA --tls-key DOSYA (tls_cert, tls_key) verin ya da "
                          "yalnızca kapalı bir ağda şifresiz hizmet için --allow-plain (allow_plain = true)");
}

CommandLine parseCommandLine(int argc, const char* const argv[], const std::string& installedSettings)
{
    CommandLine result;
    std::vector<std::string_view> args(argv + 1, argv + argc);

    auto valueAfter = [&](std::size_t& i) -> std::string_view {
        if (i + 1 >= args.size()) throw ConfigError(std::string(args[i]) + " bir değer ister");
        return args[++i];
    };

    // The file first, so that options on the command line override it wherever they stand.
    bool configGiven = false, databaseGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--db") databaseGiven = true;
        if (args[i] == "--config") {
            configGiven = true;
            applyConfigFile(result.config, std::string(valueAfter(i)));
        }
    }
    // A bare durnak-server on the dealer's machine runs on the installed settings, as the
    // service does, not on a new database in the current folder.
    if (!configGiven && !databaseGiven && !installedSettings.empty() && std::filesystem::exists(installedSettings))
        applyConfigFile(result.config, installedSettings);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto arg = args[i];
        if (arg == "--config") {
            ++i;
        } else if (arg == "--port") {
            applySetting(result.config, "port", valueAfter(i));
        } else if (arg == "--web-port") {
            applySetting(result.config, "web_port", valueAfter(i));
        } else if (arg == "--address") {
            applySetting(result.config, "address", valueAfter(i));
        } else if (arg == "--db") {
            applySetting(result.config, "database", valueAfter(i));
        } else if (arg == "--backup-dir") {
            applySetting(result.config, "backup_dir", valueAfter(i));
        } else if (arg == "--backup-every") {
            applySetting(result.config, "backup_every_hours", valueAfter(i));
        } else if (arg == "--backup-keep") {
            applySetting(result.config, "backup_keep", valueAfter(i));
        } else if (arg == "--tls-cert") {
            applySetting(result.config, "tls_cert", valueAfter(i));
        } else if (arg == "--tls-key") {
            applySetting(result.config, "tls_key", valueAfter(i));
        } else if (arg == "--trusted-proxies") {
            applySetting(result.config, "trusted_proxies", valueAfter(i));
        } else if (arg == "--create-db") {
            result.config.createDatabase = true;
        } else if (arg == "--allow-plain") {
            result.config.allowPlain = true;
        } else if (arg == "--test-methods") {
            result.config.testMethods = true;
        } else if (arg == "--help" || arg == "-h") {
            result.showHelp = true;
        } else {
            throw ConfigError("bilinmeyen seçenek '" + std::string(arg) + "'");
        }
    }
    if (result.config.backupEvery.count() > 0 && result.config.backupDir.empty())
        throw ConfigError("backup_every_hours için backup_dir (yedeklerin klasörü) gerekir");
    if (!result.showHelp) checkTransport(result.config);
    return result;
}

std::string usageText()
{
    return "usage: durnak-server [--config FILE] [--address ADDR] [--port N] [--web-port N] [--db PATH [--create-db]]\n"
           "                     [--backup-dir DIR --backup-every HOURS [--backup-keep K]] [--test-methods]\n"
           "                     (--tls-cert FILE --tls-key FILE | --allow-plain)\n"
           "  --config FILE   INI-style settings (without --config and --db: " + std::string(kInstalledSettings) +
           "\n"
           "                  when it exists): address, port, web_port, database, create_database, idle_timeout,\n"
           "                  push_idle_timeout, frame_timeout, max_connections,\n"
           "                  max_connections_per_address, workers, test_methods,\n"
           "                  web_threads, smtp_url, smtp_user, smtp_password, smtp_starttls,\n"
           "                  mail_from, mail_to, mail_retry_min, mail_retry_max,\n"
           "                  webhook_retry_min, webhook_retry_max, webhook_timeout, outbox_keep_days,\n"
           "                  backup_dir, backup_every_hours, backup_keep, metrics_allow, tls_cert,\n"
           "                  tls_key, allow_plain, trusted_proxies, allow_plain_outbound\n"
           "  --address ADDR  address to listen on (default 0.0.0.0)\n"
           "  --port N        port for calls and the push channel (default 9090, 0 picks a free one)\n"
           "  --web-port N    port for the web endpoints (default 8080, 0 picks a free one)\n"
           "  --db PATH       SQLite database file (default durnak.db), or a PostgreSQL URL\n"
           "                  postgresql://user[:password]@host[:port]/database shared by several servers\n"
           "  --create-db     make the database (SQLite file, or the schema in an empty PostgreSQL\n"
           "                  database) when it does not exist yet; without it the server refuses\n"
           "                  to start on a path that holds no database of ours\n"
           "  --backup-dir DIR      folder for the server's own backups of a SQLite database\n"
           "  --backup-every HOURS  a backup every HOURS hours (default 0: none)\n"
           "  --backup-keep K       keep the newest K backups (default 7)\n"
           "  --trusted-proxies LIST  load balancers (addresses, networks) whose connections start\n"
           "                  with a PROXY protocol v2 header naming the client\n"
           "  --tls-cert FILE  PEM certificate (chain) for TLS on the call and web ports; with\n"
           "  --tls-key FILE   its PEM key. Both are read again on SIGHUP (a renewed certificate)\n"
           "  --allow-plain    without a certificate, serve unencrypted (a closed network only)\n"
           "  --test-methods  also offer the diagnostic methods used by the tests\n";
}

} // namespace durnak::server
