#pragma once

#include <string>

namespace soci {
class session;
}

namespace durnak::admin {

// `shipping list|add-mode|add-kind|add-firm|change|remove` (shipping_commands.cpp): the
// delivery modes, cargo kinds and cargo firms a customer picks from when sending an order. A
// new database has none, so no order can be sent until the dealer adds at least one of each.

// For `init`: what a customer still misses to send an order (empty when nothing), with the
// commands that add it.
std::string missingShippingChoices(soci::session& sql);

} // namespace durnak::admin
