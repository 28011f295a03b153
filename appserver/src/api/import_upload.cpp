#include "api/import_upload.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <sodium.h>
#include <soci/soci.h>

#include "api/idempotency.hpp"
#include "domain/dates.hpp"
#include "domain/stock_notices.hpp"
#include "log.hpp"
#include "store/rows.hpp"
#include "store/store.hpp"
#include "web/site.hpp"

namespace durnak::server::api {

namespace json = boost::json;

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool allBlank(std::string_view s)
{
    for (char c : s)
        if (!blank(c)) return false;
    return true;
}

std::size_t count(const json::object& o, const char* name)
{
    const auto* v = o.if_contains(name);
    return v && v->is_int64() ? static_cast<std::size_t>(v->get_int64()) : 0;
}

} // namespace

// The request's hash as api_idempotency keeps it (the same function as for whole bodies).
struct ImportUpload::Hash {
    crypto_generichash_state state;
    explicit Hash(std::string_view start)
    {
        if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
        crypto_generichash_init(&state, nullptr, 0, 32);
        add(start);
    }
    void add(std::string_view bytes)
    {
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    std::string hex()
    {
        unsigned char digest[32];
        crypto_generichash_final(&state, digest, sizeof digest);
        char out[65];
        sodium_bin2hex(out, sizeof out, digest, sizeof digest);
        return out;
    }
};

ImportUpload::ImportUpload(Store& store, erp::RecordKind kind, long long keyId, std::string idempotencyKey,
                           std::string route, bool ndjson, bool atomic, ImportLimits limits,
                           erp::ImportOptions options)
    : store_(store), kind_(kind), keyId_(keyId), idempotencyKey_(std::move(idempotencyKey)),
      route_(std::move(route)), ndjson_(ndjson), atomic_(atomic), limits_(limits), options_(std::move(options)),
      // Allowing price jumps asks for another outcome: not a repeat of the same request.
      hash_(std::make_unique<Hash>("POST " + route_ + (options_.allowPriceJumps ? "?allowPriceJump=true" : "") + "\n"))
{
    if (idempotencyKey_.empty()) return;
    const auto sql = store_.lease();
    std::string hashOfKey;
    int status = 0;
    *sql << "SELECT status FROM api_idempotency WHERE key_id = :k AND idempotency_key = :i", soci::into(status),
        soci::use(keyId_), soci::use(idempotencyKey_);
    if (sql->got_data()) {
        replay_ = true;  // only the hash is needed to tell a repeat from another request
        return;
    }
    if (atomic_) return;  // an atomic request stored nothing before it was answered
    std::string route2, counts;
    long long done = 0;
    *sql << "SELECT route, lines_done, counts FROM api_import_progress WHERE key_id = :k AND idempotency_key = :i",
        soci::into(route2), soci::into(done), soci::into(counts), soci::use(keyId_), soci::use(idempotencyKey_);
    if (!sql->got_data() || route2 != route_) return;
    boost::system::error_code ec;
    const auto saved = json::parse(counts, ec);
    if (ec || !saved.is_object()) return;
    const auto& o = saved.as_object();
    resumeAfter_ = committedThrough_ = static_cast<std::size_t>(done);
    lines_ = count(o, "lines");
    inserted_ = count(o, "inserted");
    updated_ = count(o, "updated");
    passive_ = count(o, "passive");
    refused_ = count(o, "refused");
    available_ = count(o, "nowAvailableCount");
    if (const auto* a = o.if_contains("refusedLines"); a && a->is_array()) refusedLines_ = a->get_array();
    if (const auto* a = o.if_contains("nowAvailable"); a && a->is_array()) nowAvailable_ = a->get_array();
}

ImportUpload::~ImportUpload() = default;

void ImportUpload::fail(unsigned status, const char* code, std::string message)
{
    if (failStatus_) return;
    failStatus_ = status;
    failCode_ = code;
    failMessage_ = std::move(message);
}

bool ImportUpload::feed(std::string_view bytes)
{
    received_ += bytes.size();
    const std::uint64_t limit = atomic_ ? limits_.maxAtomicBody : limits_.maxBody;
    if (received_ > limit) {
        fail(413, "body_too_large",
             atomic_ ? "atomic=true ile gövde en çok " + std::to_string(limit / (1024 * 1024)) +
                           " MB olabilir; daha büyük aktarımları atomic olmadan gönderin."
                     : "İstek gövdesi çok büyük (en çok " + std::to_string(limit / (1024 * 1024)) + " MB).");
        return false;
    }
    hash_->add(bytes);
    if (replay_) return true;
    if (ndjson_) {
        while (!bytes.empty()) {
            const auto* nl = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
            const std::size_t take = nl ? static_cast<std::size_t>(nl - bytes.data()) : bytes.size();
            if (!currentTooLong_) {
                if (current_.size() + take > limits_.maxLine) {
                    currentTooLong_ = true;
                    current_.clear();
                    current_.shrink_to_fit();
                } else {
                    current_.append(bytes.data(), take);
                }
            }
            bytes.remove_prefix(take);
            if (nl) {
                bytes.remove_prefix(1);
                ++line_;
                endRecord();
            }
        }
    } else {
        for (char c : bytes) {
            takeByte(c);
            if (failStatus_) return false;
        }
    }
    if (pending_.size() >= limits_.batchLines || pendingBytes_ >= limits_.batchBytes) flush();
    return !failStatus_;
}

// One byte of a JSON array: elements are cut at the commas and the closing bracket of the
// array's own level; what is inside is parsed when the element is applied.
void ImportUpload::takeByte(char c)
{
    auto keep = [this](char ch) {
        if (currentTooLong_) return;
        if (current_.size() >= limits_.maxLine) {
            currentTooLong_ = true;
            current_.clear();
            current_.shrink_to_fit();
            return;
        }
        current_ += ch;
    };
    switch (array_) {
    case ArrayState::Before:
        if (blank(c)) return;
        if (const auto u = static_cast<unsigned char>(c); u == 0xEF || u == 0xBB || u == 0xBF) return;  // a BOM
        if (c == '[') {
            array_ = ArrayState::Between;
            return;
        }
        fail(400, "not_an_array", "Gövde bir JSON dizisi ([...]) olmalı; satır satır JSON için Content-Type: "
                                  "application/x-ndjson verin.");
        return;
    case ArrayState::Between:
        if (blank(c)) return;
        if (c == ']') {
            array_ = ArrayState::Closed;
            return;
        }
        array_ = ArrayState::Element;
        depth_ = 0;
        inString_ = escaped_ = false;
        [[fallthrough]];
    case ArrayState::Element:
        if (inString_) {
            if (escaped_) escaped_ = false;
            else if (c == '\\') escaped_ = true;
            else if (c == '"') inString_ = false;
            keep(c);
            return;
        }
        if (depth_ == 0 && (c == ',' || c == ']')) {
            ++line_;
            endRecord();
            array_ = c == ',' ? ArrayState::Between : ArrayState::Closed;
            return;
        }
        if (c == '"') inString_ = true;
        else if (c == '{' || c == '[') ++depth_;
        else if ((c == '}' || c == ']') && depth_ > 0) --depth_;
        keep(c);
        return;
    case ArrayState::After:
    case ArrayState::Closed:
        if (!blank(c)) trailing_ = true;
        return;
    }
}

void ImportUpload::endRecord()
{
    const bool tooLong = currentTooLong_;
    currentTooLong_ = false;
    if (!tooLong && allBlank(current_)) {
        current_.clear();
        return;
    }
    if (line_ > resumeAfter_) {
        pendingBytes_ += current_.size();
        pending_.push_back({line_, std::move(current_), tooLong});
    }
    current_.clear();
}

void ImportUpload::applyPending(soci::session& sql)
{
    if (importer_) importer_->rebind(sql);
    else importer_ = std::make_unique<erp::ErpImporter>(sql, kind_, options_);
    std::vector<std::int64_t> cameBack;  // items available again: their waiting notices are due
    for (auto& p : pending_) {
        ++lines_;
        erp::LineResult r;
        if (p.tooLong) {
            r.code = "line_too_long";
            r.message = "Satır çok uzun (en çok " + std::to_string(limits_.maxLine / (1024 * 1024)) + " MB).";
        } else {
            boost::system::error_code ec;
            const auto value = json::parse(p.text, ec);
            if (ec) {
                r.code = "malformed_json";
                r.message = "Satır geçerli bir JSON değil.";
            } else if (!value.is_object()) {
                r.code = "not_an_object";
                r.message = "Her satır bir JSON nesnesi ({...}) olmalı.";
            } else {
                r = importer_->apply(value.get_object());
            }
        }
        switch (r.outcome) {
        case erp::LineOutcome::Inserted: ++inserted_; break;
        case erp::LineOutcome::Updated: ++updated_; break;
        case erp::LineOutcome::Passive: ++passive_; break;
        case erp::LineOutcome::Refused:
            ++refused_;
            if (refusedLines_.size() < limits_.listedRefusals) {
                json::object entry{{"line", p.line}, {"code", r.code}, {"message", r.message}};
                if (!r.key.empty()) entry["key"] = r.key;
                refusedLines_.push_back(std::move(entry));
            }
            break;
        }
        if (r.becameAvailable) {
            cameBack.push_back(r.stokno);
            ++available_;
            if (nowAvailable_.size() < limits_.listedAvailable) nowAvailable_.push_back(json::value(r.key));
        }
    }
    domain::stockBecameAvailable(sql, cameBack);
    if (!pending_.empty()) committedThrough_ = pending_.back().line;
    pending_.clear();
    pendingBytes_ = 0;
}

void ImportUpload::recordProgress(soci::session& sql)
{
    if (idempotencyKey_.empty()) return;
    const long long done = static_cast<long long>(committedThrough_);
    const std::string counts = json::serialize(result());
    const std::string now = domain::storedNow();
    sql << "INSERT INTO api_import_progress (key_id, idempotency_key, route, lines_done, counts, updated_at)"
             " VALUES (:k, :i, :r, :l, :c, :t) ON CONFLICT (key_id, idempotency_key) DO UPDATE SET"
             " route = excluded.route, lines_done = excluded.lines_done, counts = excluded.counts,"
             " updated_at = excluded.updated_at",
        soci::use(keyId_), soci::use(idempotencyKey_), soci::use(route_), soci::use(done), soci::use(counts),
        soci::use(now);
}

void ImportUpload::flush()
{
    // An atomic body is applied whole by finish(), once it has arrived.
    if (pending_.empty() || atomic_) return;
    const auto sql = store_.lease();
    db::WriteTransaction tx(*sql);
    applyPending(*sql);
    recordProgress(*sql);
    tx.commit();
}

json::object ImportUpload::result() const
{
    json::object r{{"kind", erp::recordKindName(kind_)},
                   {"lines", lines_},
                   {"stored", inserted_ + updated_ + passive_},
                   {"inserted", inserted_},
                   {"updated", updated_},
                   {"passive", passive_},
                   {"refused", refused_},
                   {"refusedLines", refusedLines_},
                   {"refusedLinesTruncated", refused_ > refusedLines_.size()},
                   {"committedThroughLine", committedThrough_},
                   {"resumedAfterLine", resumeAfter_}};
    if (kind_ == erp::RecordKind::Stock) {
        r["nowAvailable"] = nowAvailable_;
        r["nowAvailableCount"] = available_;
    }
    return r;
}

web::WebResponse ImportUpload::answer(unsigned status, json::object body)
{
    return {status, kJson, json::serialize(body) + "\n", {{"Cache-Control", "no-store"}}};
}

web::WebResponse ImportUpload::stopped()
{
    pending_.clear();
    json::object body{{"error", json::object{{"code", failCode_}, {"message", failMessage_}}}};
    if (!replay_) body["result"] = result();
    return answer(failStatus_.value_or(400), std::move(body));
}

web::WebResponse ImportUpload::finish()
{
    if (failStatus_) return stopped();
    const std::string hash = hash_->hex();
    if (replay_) {
        const auto stored = storedAnswerForHash(*store_.lease(), keyId_, idempotencyKey_, hash);
        if (!stored || !stored->sameRequest)
            return answer(422, json::object{{"error", json::object{{"code", "idempotency_key_reused"},
                                                                   {"message", "Bu Idempotency-Key başka bir istek için "
                                                                               "kullanılmış; yeni istek için yeni bir "
                                                                               "anahtar verin."}}}});
        web::WebResponse replay{stored->status, kJson, stored->body, {{"Cache-Control", "no-store"}}};
        replay.headers.emplace_back("Idempotent-Replayed", "true");
        return replay;
    }
    if (ndjson_) {
        if (!current_.empty() || currentTooLong_) {
            ++line_;
            endRecord();
        }
    } else if (array_ == ArrayState::Before) {
        fail(400, "not_an_array", "Gövde bir JSON dizisi ([...]) olmalı.");
        return stopped();
    } else if (array_ != ArrayState::Closed || trailing_) {
        // What was complete is stored; the cut-off end is reported as a refused line.
        if (array_ == ArrayState::Element) {
            ++line_;
            endRecord();
        }
        flush();
        ++refused_;
        if (refusedLines_.size() < limits_.listedRefusals)
            refusedLines_.push_back(json::object{
                {"line", line_ + 1},
                {"code", "malformed_json"},
                {"message", trailing_ ? "Dizinin kapanışından sonra fazladan veri var." : "Gövde, dizi kapanmadan bitti."}});
    }
    const auto lease = store_.lease();
    soci::session& sql = *lease;
    auto tx = std::make_unique<db::WriteTransaction>(sql);
    applyPending(sql);
    unsigned status = 200;
    if (atomic_ && refused_ > 0) {
        // Nothing of an atomic request is kept when a line is refused.
        tx.reset();
        inserted_ = updated_ = passive_ = available_ = 0;
        nowAvailable_.clear();
        committedThrough_ = 0;
        tx = std::make_unique<db::WriteTransaction>(sql);
        status = 422;
    }
    auto body = result();
    if (status == 422)
        body["error"] = json::object{{"code", "atomic_refused"},
                                     {"message", "Reddedilen satırlar olduğu için hiçbir satır kaydedilmedi."}};
    auto reply = answer(status, std::move(body));
    if (!idempotencyKey_.empty()) {
        sql << "DELETE FROM api_import_progress WHERE key_id = :k AND idempotency_key = :i", soci::use(keyId_),
            soci::use(idempotencyKey_);
        storeAnswerForHash(sql, keyId_, idempotencyKey_, hash, reply.status, reply.body);
    }
    tx->commit();
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%lld,%03lld s", static_cast<long long>(millis / 1000),
                  static_cast<long long>(millis % 1000));
    logInfo("içe aktarım (" + std::string(erp::recordKindName(kind_)) + "), API anahtarı #" + std::to_string(keyId_) +
            ": " + std::to_string(lines_) + " satır, " + std::to_string(inserted_ + updated_ + passive_) +
            " kaydedildi, " + std::to_string(refused_) + " reddedildi" +
            (status == 422 ? " (hepsi ya da hiçbiri istendi: hiçbiri kaydedilmedi)" : "") + ", " + seconds);
    return reply;
}

} // namespace durnak::server::api
