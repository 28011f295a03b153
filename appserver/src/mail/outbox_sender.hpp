#pragma once

#include "mail/smtp.hpp"
#include "store/outbox_delivery.hpp"

namespace durnak::server::mail {

struct SenderOptions {
    SmtpSettings smtp;
    std::string from;
    std::string to;
    std::chrono::seconds retryMin{5};
    std::chrono::seconds retryMax{3600};
    std::chrono::milliseconds pollInterval{500};
    std::chrono::days keepDelivered{0};  // sent messages are deleted after this; zero keeps them
};

// Delivers mail_outbox rows to the dealer through SMTP (store/outbox_delivery.hpp: at least
// once, retried with a growing pause across restarts).
class OutboxSender : public OutboxDelivery {
public:
    OutboxSender(Store& store, SenderOptions options);
    ~OutboxSender() override;

    // Only warns while the mail settings are incomplete: messages wait (sent ones of an earlier
    // configuration are still deleted in time).
    void start();

private:
    std::string dueQuery() const override;
    std::string deliver(const OutboxItem& item, const std::atomic<bool>& cancel) override;
    std::string describe(const OutboxItem& item) const override;

    SenderOptions options_;
};

} // namespace durnak::server::mail
