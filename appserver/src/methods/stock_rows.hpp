#pragma once

// Stock rows priced for a customer exactly as the stock list prices them: the one path that
// the search, the equivalents, the quick order and the reorder answers share.

#include <cstdint>
#include <vector>

#include <soci/soci.h>

#include "domain/pricing.hpp"
#include "durnak/protocol/table.hpp"

namespace durnak::server {

// Discounts of the customer a call acts for; none before a customer is picked (0).
domain::Discounts ratesFor(soci::session& sql, std::int32_t carino);

// Stock-list rows of the active items among `ids`, in the order of `ids`.
protocol::Table stockRows(soci::session& sql, const std::vector<long long>& ids, const domain::Discounts& rates);

constexpr int kEquivalentsCap = 200;

// The active items sharing a normalised OEM number with `stokno` (not the item itself):
// available ones first, then by net price.
protocol::Table equivalentRows(soci::session& sql, std::int32_t stokno, const domain::Discounts& rates);

} // namespace durnak::server
