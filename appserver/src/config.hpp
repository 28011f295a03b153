#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace durnak::server {

// Where the installed server keeps its settings: the server and durnak-admin read them when
// neither --config nor --db says otherwise.
inline constexpr const char* kInstalledSettings = "/etc/durnak/durnak-server.ini";

struct ServerConfig {
    std::string address = "0.0.0.0";
    std::uint16_t port = 9090;  // 0 picks a free port
    std::uint16_t webPort = 8080;
    std::string databasePath = "durnak.db";
    // A database that does not exist yet, or holds no schema, is made only when asked: a
    // mistyped path must not start a server on a new, empty database.
    bool createDatabase = false;
    // Time a peer may stay silent between messages on a call connection.
    std::chrono::seconds idleTimeout{60};
    // The same for registered push connections; the client pings well within it.
    std::chrono::seconds pushIdleTimeout{120};
    // Time one frame may take from its first byte to its last, however busy the line: a
    // peer that trickles bytes cannot hold a connection slot.
    std::chrono::seconds frameTimeout{60};
    std::size_t maxConnections = 2048;
    // Connections one client address may hold at once (an office behind one address shares
    // it), so a few hosts cannot take every slot.
    std::size_t maxConnectionsPerAddress = 256;
    std::size_t workerThreads = 0;  // 0: one per core, at least two
    bool testMethods = false;
    // Web endpoints (pictures, request form, setup download): threads of their own, so a
    // burst of picture requests never delays remote calls.
    std::size_t webThreads = 2;
    // Mail to the dealer. Without smtp_url messages wait in the outbox.
    std::string smtpUrl;  // smtp://host:port or smtps://host:port
    std::string smtpUser;
    std::string smtpPassword;
    bool smtpStartTls = false;
    // Mail (smtp:// without STARTTLS) and webhooks (http://) may go out in clear only when
    // the dealer says so: they carry the SMTP password, customers' orders and signatures.
    bool allowPlainOutbound = false;
    std::string mailFrom = "b2b@durnak.local";
    std::string mailTo;
    std::chrono::seconds mailRetryMin{5};
    std::chrono::seconds mailRetryMax{3600};
    // Orders pushed to the webhooks of API keys: the pause after a failed delivery doubles
    // from the first to the second.
    std::chrono::seconds webhookRetryMin{5};
    std::chrono::seconds webhookRetryMax{3600};
    // The time one delivery may take before it counts as failed.
    std::chrono::seconds webhookTimeout{30};
    // Mail and webhook rows the receiver took are deleted after this many days; zero keeps
    // them. Rows still waiting for delivery are never deleted.
    std::chrono::days outboxKeep{30};
    // The server's own backups of a SQLite database: every backupEvery into backupDir,
    // keeping the newest backupKeep. Off while backupEvery is zero.
    std::string backupDir;
    std::chrono::hours backupEvery{0};
    std::size_t backupKeep = 7;
    // TLS on the call port (calls and push) and the web endpoints: PEM certificate chain and
    // key, read again on SIGHUP. Without them the server runs unencrypted only when allowPlain
    // says the dealer wants that (a closed network); otherwise it refuses to start.
    std::string tlsCertificate;
    std::string tlsKey;
    bool allowPlain = false;
    bool tls() const { return !tlsCertificate.empty(); }
    // Addresses and networks allowed to read /metrics on the web port.
    std::string metricsAllow = "127.0.0.1, ::1";
    // Load balancers in front of the server (addresses and networks): their connections start
    // with a PROXY protocol v2 header naming the client, whose address then counts for the
    // sign-in throttle, the caps per address, /metrics and the log. Nobody else may send one.
    std::string trustedProxies;
};

// A bad configuration value or command-line argument; the text says where.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// INI-style text: "key = value" lines, "#" or ";" comments, "[section]" headers are allowed
// and ignored. Unknown keys are errors so that a typo does not silently keep a default.
void applyConfigText(ServerConfig& config, std::string_view text, std::string_view origin = "config");
void applyConfigFile(ServerConfig& config, const std::string& path);

struct CommandLine {
    ServerConfig config;
    bool showHelp = false;
};

// A certificate with its key, or the dealer's explicit consent to run unencrypted.
void checkTransport(const ServerConfig& config);

// Defaults, then the --config file, then the other options, whatever their order. Without
// --config and --db the installed settings file counts as --config when it exists.
CommandLine parseCommandLine(int argc, const char* const argv[],
                             const std::string& installedSettings = kInstalledSettings);
std::string usageText();

} // namespace durnak::server
