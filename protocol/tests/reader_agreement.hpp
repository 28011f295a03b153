#pragma once

// The envelope reader that fills tables while it parses must answer every text as the
// document reader does: the same values, or the same error text. Shared by the tests and
// the fuzz target.

#include <string>
#include <string_view>
#include <vector>

#include "durnak/protocol/envelope.hpp"
#include "durnak/protocol/error.hpp"

namespace durnak::protocol::testing {

struct ReadOutcome {
    std::vector<Value> values;
    std::string error;  // empty when the values were read
    bool operator==(const ReadOutcome&) const = default;
};

// A payload read as a result message, by one of the two readers.
template <class Read>
ReadOutcome readResult(std::string_view payload, Read read)
{
    try {
        return {decodeResult(read(payload)), {}};
    } catch (const ProtocolError& e) {
        return {{}, std::string("ProtocolError: ") + e.what()};
    } catch (const ServerError& e) {
        return {{}, std::string("ServerError: ") + e.what()};
    }
}

inline ReadOutcome readByDocument(std::string_view payload)
{
    return readResult(payload, [](std::string_view p) { return Envelope{parseEnvelopeJson(p), {}, {}}; });
}

inline ReadOutcome readByTableFiller(std::string_view payload)
{
    return readResult(payload, [](std::string_view p) { return readEnvelope(p); });
}

} // namespace durnak::protocol::testing
