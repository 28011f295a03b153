#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace soci {
class session;
}

namespace durnak::server::domain {

constexpr std::size_t kSearchCap = 500;
// From this length on, a text that equals a code is taken as that code only.
constexpr std::size_t kWholeCodeLength = 6;

struct StockMatches {
    std::vector<long long> ids;  // best first, at most the cap
    std::size_t total = 0;       // every item that matched; above ids.size() when the list was cut
};

// The items (active ones) matching a search text, ranked before the cap so that a cut list
// keeps the best:
// 1. a code (code, OEM 1-4, maker code, barcode) equal to the text's code key,
// 2. codes starting with it, 3. codes containing it (3 characters or more),
// 4. items whose name or other name holds every word of the text,
// 5. items whose make, model or group hold the words the name lacks.
// Within a rank in stock-number order (codes starting with the key in code order).
// A text of kWholeCodeLength characters or more that equals a code stops after step 2.
// Letters fold Turkish-insensitively; separators in codes do not count. An empty text
// matches nothing.
StockMatches findStock(soci::session& sql, std::string_view text, std::size_t cap = kSearchCap);

} // namespace durnak::server::domain
