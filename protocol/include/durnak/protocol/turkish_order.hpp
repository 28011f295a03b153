#pragma once

// The order of names in the Turkish alphabet (a b c ç d e f g ğ h ı i j k l m n o ö p r s ş
// t u ü v y z), without regard to case: Çelik after Cengiz and before Demir, Öztürk after
// Ozan. Client and server sort names with the same key, whatever the database's collation
// or the workstation's locale.

#include <string>
#include <string_view>

#include "durnak/protocol/table.hpp"

namespace durnak::protocol {

// A byte string whose plain byte order is the Turkish order of `utf8`: blanks and
// punctuation first, then digits, then letters; other characters after, by code point.
std::string turkishSortKey(std::string_view utf8);

// a before b in the Turkish order.
bool turkishLess(std::string_view a, std::string_view b);

// The rows of `table` in the Turkish order of the text column `column`; rows of equal
// names keep their order. The table as it is when it has no such column.
Table sortedByName(const Table& table, std::string_view column);

} // namespace durnak::protocol
