#pragma once

// Reading an envelope frame in one pass: the tables among its values ("values" of a result,
// "params" of a call) go straight into their columns as the text is parsed, so a large
// answer never becomes a JSON document first; the rest of the envelope becomes the
// document as before, with each table's index in `Envelope::tables` in its place.

#include <optional>
#include <string_view>

#include "durnak/protocol/envelope.hpp"

namespace durnak::protocol::detail {

// Nothing where the frame holds what this path leaves to the document reader: text that is
// not a JSON object, or a table that is not of the usual shape (columns before rows, each
// key once) or does not fit its columns. The document reader then gives the same answer,
// or the same error text, as it always did.
std::optional<Envelope> parseEnvelopeWithTables(std::string_view payload);

} // namespace durnak::protocol::detail
