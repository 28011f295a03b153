#pragma once

#include <cstdint>
#include <memory>

#include "config.hpp"

namespace durnak::server {
class PushHub;
class Store;
class TlsContext;
namespace mail {
class OutboxSender;
}
namespace api {
class WebhookSender;
}
namespace ops {
class Metrics;
}
namespace auth {
class SessionlessWrites;
}
}

namespace durnak::server::web {

class WebServer;
class PushRelay;
class MetricsPage;

// What the server runs besides remote calls: the web endpoints, the mail and webhook senders
// and the push relay, on a database pool of their own so they never wait for a call's connection.
class OuterEdge {
public:
    // With metrics, the web port also serves them (/metrics).
    // With tls, the web endpoints speak HTTPS only.
    // With sessionless, the request form's writes count against the caps of the call port.
    OuterEdge(const ServerConfig& config, PushHub& hub, const ops::Metrics* metrics = nullptr,
              TlsContext* tls = nullptr, auth::SessionlessWrites* sessionless = nullptr);
    ~OuterEdge();

    // Binds the web port; returns it (useful with port 0). Throws when it cannot be bound.
    std::uint16_t open();
    void start();
    void stop();

private:
    const ServerConfig& config_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<MetricsPage> metricsPage_;
    std::unique_ptr<WebServer> web_;
    std::unique_ptr<mail::OutboxSender> mail_;
    std::unique_ptr<api::WebhookSender> webhooks_;
    std::unique_ptr<PushRelay> relay_;
};

} // namespace durnak::server::web
