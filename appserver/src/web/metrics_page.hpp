#pragma once

#include "ops/address_filter.hpp"
#include "web/site.hpp"

namespace durnak::server {
class PushHub;
class Store;
namespace ops {
class Metrics;
}
}

namespace durnak::server::web {

// GET /metrics: the server's numbers in the Prometheus text format, for the addresses the
// configuration allows (metrics_allow) only; others get 403.
class MetricsPage {
public:
    MetricsPage(const ops::Metrics& metrics, const PushHub& hub, Store& store, ops::AddressFilter allowed)
        : metrics_(metrics), hub_(hub), store_(store), allowed_(std::move(allowed))
    {
    }

    WebResponse handle(const WebRequest& request);

private:
    const ops::Metrics& metrics_;
    const PushHub& hub_;
    Store& store_;
    ops::AddressFilter allowed_;
};

} // namespace durnak::server::web
