#pragma once

// One streamed import request of the ERP API (POST /api/v1/stock, /customers, /invoices,
// /collections, /movements). The body is fed as it arrives, split into records (the lines of
// NDJSON, or the elements of a JSON array) and applied by erp::ErpImporter in batches, each
// batch in a transaction of its own, so memory stays flat however big the body is.
//   - atomic: the whole body in one transaction, stored only when no line is refused; the
//     body is then bounded by ImportLimits::maxAtomicBody, held until it has arrived whole
//     and applied then.
// A database connection is leased only for the moment a batch is applied: a sender that
// trickles its body, or stalls, holds neither a pooled connection nor the write lock.
//   - Idempotency-Key: each committed batch also records how far the request got
//     (api_import_progress). The same request sent again after a cut connection or a
//     restart skips the lines already stored and goes on; once answered, a repeat gets the
//     first answer again (api_idempotency), another body under the key a 422.
//   - allowPriceJump: stock prices may move by more than the dealer's factor; without it such
//     lines are refused with price_jump.
// Line numbers in answers count from 1: the physical line of NDJSON, the element of an array.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/array.hpp>

#include "erp/erp_import.hpp"

namespace soci {
class session;
}

namespace durnak::server {
class Store;
}

namespace durnak::server::web {
struct WebResponse;
}

namespace durnak::server::api {

struct ImportLimits {
    std::uint64_t maxBody = 2ull * 1024 * 1024 * 1024 - 1;  // under 2 GiB
    std::uint64_t maxAtomicBody = 16 * 1024 * 1024;
    std::size_t maxLine = 8 * 1024 * 1024;  // one record (a picture in base64 fits)
    std::size_t batchLines = 2000;
    std::size_t batchBytes = 16 * 1024 * 1024;
    std::size_t listedRefusals = 1000;  // refused lines listed in an answer; all are counted
    std::size_t listedAvailable = 1000;
};

class ImportUpload {
public:
    ImportUpload(Store& store, erp::RecordKind kind, long long keyId,
                 std::string idempotencyKey, std::string route, bool ndjson, bool atomic, ImportLimits limits,
                 erp::ImportOptions options);
    ~ImportUpload();

    // Bytes of the body in order. False: stop reading, the answer is final (a body over its
    // limit, a body that is no JSON array).
    bool feed(std::string_view bytes);
    // The body ended: the rest is stored and the answer made.
    web::WebResponse finish();
    // The answer after feed() returned false.
    web::WebResponse stopped();

private:
    struct Pending {
        std::size_t line;
        std::string text;
        bool tooLong = false;
    };
    void takeByte(char c);
    void endRecord();
    void flush();
    void applyPending(soci::session& sql);
    void recordProgress(soci::session& sql);
    void fail(unsigned status, const char* code, std::string message);
    boost::json::object result() const;
    web::WebResponse answer(unsigned status, boost::json::object body);

    Store& store_;
    erp::RecordKind kind_;
    long long keyId_;
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();  // for the log line
    std::string idempotencyKey_, route_;
    bool ndjson_, atomic_;
    ImportLimits limits_;
    erp::ImportOptions options_;
    std::unique_ptr<erp::ErpImporter> importer_;  // made with the first batch's connection

    // Idempotency: the running hash of what was asked, a stored first answer, resumption.
    struct Hash;
    std::unique_ptr<Hash> hash_;
    bool replay_ = false;
    std::size_t resumeAfter_ = 0;

    // Splitting.
    std::uint64_t received_ = 0;
    std::size_t line_ = 0;  // the record being read
    std::string current_;
    bool currentTooLong_ = false, inRecord_ = false;
    enum class ArrayState { Before, Between, Element, After, Closed } array_ = ArrayState::Before;
    int depth_ = 0;
    bool inString_ = false, escaped_ = false, trailing_ = false;
    std::vector<Pending> pending_;
    std::size_t pendingBytes_ = 0;

    // Counts.
    std::size_t lines_ = 0, inserted_ = 0, updated_ = 0, passive_ = 0, refused_ = 0, available_ = 0;
    std::size_t committedThrough_ = 0;
    boost::json::array refusedLines_, nowAvailable_;

    std::optional<unsigned> failStatus_;
    std::string failCode_, failMessage_;
};

} // namespace durnak::server::api
