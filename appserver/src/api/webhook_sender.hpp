#pragma once

#include <chrono>

#include "store/outbox_delivery.hpp"

namespace durnak::server::api {

// Delivers webhook_outbox rows (api/webhooks.hpp) as signed POSTs to each key's webhook URL;
// any 2xx answer takes a row. Before each round it queues the orders stored since the last,
// so an order stored while this server was down is sent after it starts. A receiver that
// fails holds back only its own rows.
class WebhookSender : public OutboxDelivery {
public:
    // `timeout` bounds one delivery; the lease of a row is twice that.
    // allowPlain: http:// receivers too (allow_plain_outbound); otherwise https:// only.
    WebhookSender(Store& store, OutboxTiming timing, std::chrono::seconds timeout, bool allowPlain);
    ~WebhookSender() override;

private:
    std::string dueQuery() const override;
    std::string deliver(const OutboxItem& item, const std::atomic<bool>& cancel) override;
    std::string describe(const OutboxItem& item) const override;
    std::string receiverOf(const OutboxItem& item) const override;
    void beforeRound(soci::session& sql) override;

    std::chrono::seconds timeout_;
    bool allowPlain_;
};

} // namespace durnak::server::api
