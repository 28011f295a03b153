/*
 * Builds the non-call side of the server: one Store shared by the web server, the metrics page,
 * the mail and webhook senders and the push relay. The store is created first because all the
 * others take a reference to it. The metrics page is created before the web server, which receives
 * its pointer. A caller runs open, then start, then stop; stop reverses the order of start, and
 * the destructor runs it too.
 */
#include "web/outer_edge.hpp"

#include "api/webhook_sender.hpp"
#include "mail/outbox_sender.hpp"
#include "store/store.hpp"
#include "web/metrics_page.hpp"
#include "web/push_relay.hpp"
#include "web/web_server.hpp"

namespace durnak::server::web {

// For example, 8 web threads give a pool of 11 connections.
OuterEdge::OuterEdge(const ServerConfig& config, PushHub& hub, const ops::Metrics* metrics, TlsContext* tls,
                     auth::SessionlessWrites* sessionless)
    : config_(config)
{
    // A connection per web thread, one each for the mail sender, the webhook sender and the relay.
    store_ = std::make_unique<Store>(StoreOptions{config.databasePath, config.webThreads + 3});
    // With no metrics, metricsPage_ stays null and the web server gets a null page; an empty
    // backup folder turns off the backup-age gauge.
    if (metrics)
        metricsPage_ =
            std::make_unique<MetricsPage>(*metrics, hub, *store_, ops::AddressFilter(config.metricsAllow),
                                          config.backupEvery.count() > 0 ? config.backupDir : std::string());
    web_ = std::make_unique<WebServer>(*store_, WebServerOptions{config.webThreads, 1024, config.maxConnectionsPerAddress,
                                                                   metricsPage_.get(), tls, sessionless,
                                                                   config.trustedProxies});
    mail::SenderOptions mailOptions;
    mailOptions.smtp = {config.smtpUrl, config.smtpUser, config.smtpPassword, config.smtpStartTls};
    mailOptions.from = config.mailFrom;
    mailOptions.to = config.mailTo;
    mailOptions.retryMin = config.mailRetryMin;
    mailOptions.retryMax = config.mailRetryMax;
    mailOptions.keepDelivered = config.outboxKeep;
    mail_ = std::make_unique<mail::OutboxSender>(*store_, mailOptions);
    webhooks_ = std::make_unique<api::WebhookSender>(
        *store_,
        OutboxTiming{config.webhookRetryMin, config.webhookRetryMax, std::chrono::milliseconds(500),
                     std::chrono::seconds(120), config.outboxKeep},
        config.webhookTimeout, config.allowPlainOutbound);
    relay_ = std::make_unique<PushRelay>(*store_, hub);
}

OuterEdge::~OuterEdge()
{
    // This runs before the members are destroyed, which happens in reverse declaration order:
    // relay first, store last.
    stop();
}

std::uint16_t OuterEdge::open()
{
    // This only binds the port; nothing is served until start.
    return web_->open(config_.address, config_.webPort);
}

void OuterEdge::start()
{
    web_->start();
    mail_->start();
    webhooks_->start();
    relay_->start();
}

void OuterEdge::stop()
{
    // The parts stop in the reverse of the order start used, so the web server stops last.
    relay_->stop();
    webhooks_->stop();
    mail_->stop();
    web_->stop();
}

} // namespace durnak::server::web
