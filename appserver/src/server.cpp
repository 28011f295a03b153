#include "server.hpp"

#include <csignal>
#include <cstdlib>
#include <thread>

#include <boost/asio/error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/system/system_error.hpp>
#include <soci/soci.h>

#include "api/webhooks.hpp"
#include "log.hpp"
#include "methods/methods.hpp"
#include "ops/backup.hpp"
#include "ops/backup_schedule.hpp"
#include "ops/metrics.hpp"
#include "store/migrations.hpp"
#include "web/outer_edge.hpp"

namespace durnak::server {

namespace asio = boost::asio;

namespace {

std::size_t workerCount(const ServerConfig& config)
{
    if (config.workerThreads > 0) return config.workerThreads;
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

// A new database has no delivery modes or cargo firms, and without them no customer can send
// an order: said at every start until the dealer has added them.
void warnIfOrdersCannotBeSent(soci::session& sql)
{
    int ready = 0;
    sql << "SELECT CASE WHEN EXISTS (SELECT 1 FROM delivery_modes) AND EXISTS (SELECT 1 FROM cargo_firms)"
           " THEN 1 ELSE 0 END",
        soci::into(ready);
    if (!ready)
        logWarning("henüz teslim şekli ya da kargo firması yok: bunlar eklenene kadar müşteriler sipariş "
                   "gönderemez (durnak-admin shipping)");
}

// A port that cannot be had is named, with the setting that moves it, instead of asio's bare
// "bind: Address already in use".
template <typename Open>
std::uint16_t openPort(const std::string& what, const char* setting, const std::string& address, std::uint16_t port,
                       Open open)
{
    try {
        return open();
    } catch (const boost::system::system_error& e) {
        const std::string named = what + " portu " + std::to_string(port) + " (" + address + ")";
        if (e.code() == asio::error::address_in_use)
            throw std::runtime_error(named + " kullanımda: başka bir program ya da ikinci bir durnak-server dinliyor. "
                                     "Onu durdurun ya da " + setting + " ayarıyla başka bir port verin.");
        if (e.code() == asio::error::access_denied)
            throw std::runtime_error(named + " açılamadı: 1024'ün altındaki portlar için yetki gerekir (" + setting +
                                     ")");
        throw std::runtime_error(named + " açılamadı: " + e.code().message());
    }
}

// Orders and their signatures go to http:// receivers only when the dealer allows clear text.
void refusePlainWebhooks(soci::session& sql, const ServerConfig& config)
{
    if (config.allowPlainOutbound) return;
    const auto plain = api::plainWebhooks(sql);
    if (plain.empty()) return;
    throw ConfigError("webhook " + plain.front() +
                      " siparişleri açık gönderir: anahtara bir https:// adresi verin (durnak-admin api-key "
                      "webhook NO URL) ya da kapalı bir ağdaki alıcı için allow_plain_outbound = true verin");
}

} // namespace

Server::Server(ServerConfig config)
    : config_(std::move(config)),
      hub_([this](auth::Identity& identity) {
          auto lease = store_->lease();
          return auth_->stillOpen(*lease, identity);
      }),
      workers_(workerCount(config_)),
      io_(1)
{
    checkTransport(config_);
    // Before the database: a certificate that cannot be used stops the start at once.
    if (config_.tls()) {
        tls_ = std::make_unique<TlsContext>(config_.tlsCertificate, config_.tlsKey);
        if (config_.allowPlain) logWarning("allow_plain etkisiz: bir TLS sertifikası ayarlı");
    } else {
        logWarning("ŞİFRELEME OLMADAN hizmet veriliyor (allow_plain): yalnızca kapalı bir ağda kullanın");
    }
    // A server's own backups need a folder it can write: found now, not at the first backup.
    if (config_.backupEvery.count() > 0 && !isPostgresUrl(config_.databasePath))
        ops::checkBackupFolder(config_.backupDir);
    // Before the mark: a missing database must leave no lock file beside the mistyped path.
    if (!config_.createDatabase)
        requireDatabase(config_.databasePath,
                        "Yeni bir veritabanı için sunucuyu bir kez --create-db ile (ayarlarda create_database = true) "
                        "başlatın ya da önce: durnak-admin --db " + displayName(config_.databasePath) + " init");
    // Marks the database as in use, so that a restore onto it is refused while this runs.
    if (!isPostgresUrl(config_.databasePath)) mark_ = std::make_unique<ops::ServerMark>(config_.databasePath);
    // One database connection per worker: a call never waits for a free one.
    store_ = std::make_unique<Store>(StoreOptions{config_.databasePath, workerCount(config_)});
    logInfo("veritabanı " + displayName(config_.databasePath) + ": " + store_->engineStatus());
    {
        soci::session sql(store_->pool());
        applyMigrations(sql, schemaMigrations());
        warnIfOrdersCannotBeSent(sql);
        refusePlainWebhooks(sql, config_);
    }
    registerServerMethods(registry_, config_);
    auth::registerSessionMethods(registry_);
    auth_ = std::make_unique<auth::Authenticator>(*store_);
    metrics_ = std::make_unique<ops::Metrics>(registry_.names());
    dispatcher_ = std::make_unique<Dispatcher>(registry_, store_.get(), &hub_, auth_.get(), metrics_.get());
    listener_ = std::make_unique<Listener>(
        io_,
        SessionEnvironment{*dispatcher_, hub_, workers_.get_executor(), config_.idleTimeout, config_.pushIdleTimeout,
                           auth_.get(), metrics_.get(), config_.frameTimeout, tls_.get()},
        config_.maxConnections, config_.maxConnectionsPerAddress, config_.trustedProxies);
    edge_ = std::make_unique<web::OuterEdge>(config_, hub_, metrics_.get(), tls_.get(), &auth_->sessionlessWrites());
    if (config_.backupEvery.count() > 0) {
        if (store_->dialect() == Dialect::Sqlite)
            backups_ = std::make_unique<ops::BackupSchedule>(config_.databasePath, config_.backupDir,
                                                             config_.backupEvery, config_.backupKeep);
        else
            logWarning("backup_every_hours SQLite veritabanları içindir; PostgreSQL'i pg_dump ile yedekleyin (README, Backups)");
    } else if (store_->dialect() == Dialect::Sqlite) {
        logWarning(displayName(config_.databasePath) +
                   " yedeklenmiyor: backup_every_hours ve backup_dir ayarlarını verin (README, Backups)");
    }
}

Server::~Server()
{
    workers_.join();
}

int Server::run(const std::function<void(std::uint16_t port)>& onListening,
                const std::function<void(std::uint16_t port)>& onWebListening)
{
    const std::uint16_t port = openPort("çağrı", "port", config_.address, config_.port,
                                        [&] { return listener_->open(config_.address, config_.port); });
    const std::uint16_t webPort =
        openPort("web", "web_port", config_.address, config_.webPort, [&] { return edge_->open(); });
    listener_->start();
    edge_->start();
    if (backups_) backups_->start();

    asio::signal_set signals(io_, SIGINT, SIGTERM);
    // SIGHUP: a renewed certificate. New handshakes use it, open connections keep theirs.
    asio::signal_set reloads(io_, SIGHUP);
    bool stopping = false;
    std::function<void(const boost::system::error_code&, int)> onSignal =
        [&](const boost::system::error_code& ec, int signal) {
            if (ec) return;  // cancelled once everything has drained
            if (stopping) {
                logWarning("ikinci durdurma sinyali: süren çağrılar beklenmeden çıkılıyor");
                std::_Exit(1);
            }
            stopping = true;
            logInfo(std::to_string(signal) + " sinyaliyle duruyor: süren çağrılar bitiriliyor");
            // Armed before stop(): with nothing running, stop() drains (and cancels) at once.
            signals.async_wait(onSignal);
            edge_->stop();
            listener_->stop([&] {
                signals.cancel();
                reloads.cancel();
            });
        };
    signals.async_wait(onSignal);

    std::function<void(const boost::system::error_code&, int)> onReload =
        [&](const boost::system::error_code& ec, int) {
            if (ec) return;
            reloadCertificate();
            reloads.async_wait(onReload);
        };
    reloads.async_wait(onReload);

    logInfo("hazır: çağrılar " + config_.address + ":" + std::to_string(port) + ", web " + config_.address + ":" +
            std::to_string(webPort) + ", " + std::to_string(store_->poolSize()) + " işçi, veritabanı " +
            displayName(config_.databasePath) + (config_.testMethods ? ", test yöntemleri açık" : "") +
            (tls_ ? ", TLS" : ", şifresiz"));
    onListening(port);
    if (onWebListening) onWebListening(webPort);
    io_.run();
    if (backups_) backups_->stop();
    edge_->stop();
    workers_.join();
    logInfo("durdu");
    return 0;
}

void Server::reloadCertificate()
{
    if (!tls_) {
        logWarning("SIGHUP: TLS sertifikası ayarlı değil, yeniden okunacak bir şey yok");
        return;
    }
    try {
        tls_->reload();
        logInfo("TLS sertifikası yeniden okundu: " + tls_->certificatePath());
    } catch (const TlsError& e) {
        logError(std::string("TLS sertifikası yeniden okunamadı, kullanılan sertifika devam ediyor: ") + e.what());
    }
}

} // namespace durnak::server
