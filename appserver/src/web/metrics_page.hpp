#pragma once

#include <string>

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
    // backupFolder: where the server's own backups go, empty when it takes none.
    MetricsPage(const ops::Metrics& metrics, const PushHub& hub, Store& store, ops::AddressFilter allowed,
                std::string backupFolder)
        : metrics_(metrics), hub_(hub), store_(store), allowed_(std::move(allowed)),
          backupFolder_(std::move(backupFolder))
    {
    }

    WebResponse handle(const WebRequest& request);

private:
    const ops::Metrics& metrics_;
    const PushHub& hub_;
    Store& store_;
    ops::AddressFilter allowed_;
    std::string backupFolder_;
};

} // namespace durnak::server::web
