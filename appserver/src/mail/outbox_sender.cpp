#include "mail/outbox_sender.hpp"

#include <ctime>
#include <string>

#include "log.hpp"

namespace durnak::server::mail {

OutboxSender::OutboxSender(Store& store, SenderOptions options)
    : OutboxDelivery(store, "mail_outbox",
                     {options.retryMin, options.retryMax, options.pollInterval, std::chrono::seconds(120),
                      options.keepDelivered}),
      options_(std::move(options))
{
}

OutboxSender::~OutboxSender()
{
    stop();
}

void OutboxSender::start()
{
    if (options_.smtp.url.empty() || options_.to.empty()) {
        logWarning("e-posta: smtp_url ya da mail_to ayarlı değil; iletiler giden kutusunda bekliyor");
        startPurgeOnly();
        return;
    }
    if (!isPlainAddress(options_.to) || !isPlainAddress(options_.from)) {
        logError("e-posta: mail_from ve mail_to yalın adres olmalı (ad@alan); iletiler giden kutusunda bekliyor");
        startPurgeOnly();
        return;
    }
    logInfo("e-posta: giden kutusu " + options_.smtp.url + " üzerinden " + options_.to + " adresine gönderiliyor");
    OutboxDelivery::start();
}

std::string OutboxSender::dueQuery() const
{
    return "SELECT id, attempts, next_attempt_at, kind, subject, body FROM mail_outbox"
           " WHERE sent_at IS NULL AND next_attempt_at <= :now ORDER BY id LIMIT :n";
}

std::string OutboxSender::deliver(const OutboxItem& item, const std::atomic<bool>& cancel)
{
    Message message;
    message.from = options_.from;
    message.to = options_.to;
    message.subject = item.fields[1];
    message.body = item.fields[2];
    message.messageId =
        "outbox-" + std::to_string(item.id) + "." + std::to_string(std::time(nullptr)) + "@durnak-b2b";
    return sendMail(options_.smtp, message, cancel);
}

std::string OutboxSender::describe(const OutboxItem& item) const
{
    return "e-posta: ileti " + std::to_string(item.id) + " (" + item.fields[0] + ")";
}

} // namespace durnak::server::mail
