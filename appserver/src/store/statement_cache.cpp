#include "store/statement_cache.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

namespace durnak::server::db {
namespace {

// Texts kept per connection at most (queries built from a search's words have many forms):
// beyond it the one used longest ago makes room.
constexpr std::size_t kMaxStatements = 64;

// A prepared statement with the storage its values are bound to (by address, so the
// containers never move an element). Every value is bound with an indicator, so that a NULL
// fits a placeholder that had a value before, and the other way round.
class Prepared {
public:
    Prepared(soci::session& sql, std::string_view query, const std::vector<Param>& params, bool answersRows)
        : st_(sql), sqlite_(sql.get_backend_name() == "sqlite3"), answersRows_(answersRows)
    {
        for (const auto& p : params) {
            kinds_.push_back(p.index());
            std::visit([this](const auto& v) { bind(v); }, p);
        }
        if (answersRows_) st_.exchange(soci::into(row_));
        st_.alloc();
        st_.prepare(std::string(query));
        st_.define_and_bind();
    }

    bool fits(const std::vector<Param>& params, bool answersRows) const
    {
        if (answersRows != answersRows_ || params.size() != kinds_.size()) return false;
        std::size_t i = 0;
        for (const auto& p : params) {
            // A NULL fits any placeholder; a value only one first bound with its kind.
            if (!std::holds_alternative<Null>(p) && p.index() != kinds_[i]) return false;
            ++i;
        }
        return true;
    }

    // Runs the statement and hands every row to onRow; the rows changed.
    long long run(const std::vector<Param>& params, const std::function<void(const soci::row&)>* onRow)
    {
        std::size_t at = 0, nInt = 0, nReal = 0, nText = 0;
        for (const auto& p : params) {
            const auto kind = kinds_[at];
            indicators_[at++] = std::holds_alternative<Null>(p) ? soci::i_null : soci::i_ok;
            if (const auto* i = std::get_if<long long>(&p)) ints_[nInt] = *i;
            else if (const auto* r = std::get_if<double>(&p)) reals_[nReal] = *r;
            else if (const auto* t = std::get_if<std::string>(&p)) texts_[nText] = *t;
            // The slot of the kind bound first, whatever this value is.
            if (kind == 0) ++nInt;
            else if (kind == 1) ++nReal;
            else if (kind == 2) ++nText;
            else ++nInt;
        }
        long long changed = 0;
        if (answersRows_) {
            st_.execute(false);
            while (st_.fetch()) (*onRow)(row_);
        } else {
            st_.execute(true);
            changed = st_.get_affected_rows();
        }
        // A SQLite statement not reset keeps its read transaction, and with it the WAL, from
        // ending until it runs again.
        if (sqlite_) sqlite_api::sqlite3_reset(nativeStatement());
        return changed;
    }

private:
    static constexpr std::size_t kNullKind = 3;

    void bind(long long v)
    {
        ints_.push_back(v);
        st_.exchange(soci::use(ints_.back(), nextIndicator()));
    }
    void bind(double v)
    {
        reals_.push_back(v);
        st_.exchange(soci::use(reals_.back(), nextIndicator()));
    }
    void bind(const std::string& v)
    {
        texts_.push_back(v);
        st_.exchange(soci::use(texts_.back(), nextIndicator()));
    }
    // A NULL where a statement first sees a placeholder: bound as a number, NULL for as long
    // as the statement is kept with this placeholder NULL.
    void bind(Null)
    {
        ints_.push_back(0);
        st_.exchange(soci::use(ints_.back(), nextIndicator()));
    }
    soci::indicator& nextIndicator()
    {
        indicators_.push_back(soci::i_ok);
        return indicators_.back();
    }

    // SQLite's functions as SOCI declares them (in a namespace of its own).
    sqlite_api::sqlite3_stmt* nativeStatement()
    {
        return static_cast<soci::sqlite3_statement_backend*>(st_.get_backend())->stmt_;
    }

    soci::statement st_;
    bool sqlite_;
    bool answersRows_;
    soci::row row_;
    std::deque<long long> ints_;
    std::deque<double> reals_;
    std::deque<std::string> texts_;
    std::deque<soci::indicator> indicators_;
    std::vector<std::size_t> kinds_;
};

// The kept statements of one pooled connection. Only the caller holding the connection
// touches them, so they need no lock of their own.
struct Kept {
    std::unique_ptr<Prepared> statement;
    std::uint64_t lastUse = 0;
};
struct Connection {
    soci::session* pooled;  // statements refer to the pool's session, which outlives every lease
    std::map<std::string, Kept, std::less<>> statements;
    std::uint64_t uses = 0;
};

std::mutex registryMutex;
std::unordered_map<const void*, Connection> registry;  // by connection backend

Connection* connectionOf(soci::session& sql)
{
    std::lock_guard lock(registryMutex);
    const auto it = registry.find(sql.get_backend());
    return it == registry.end() ? nullptr : &it->second;
}

// Runs the statement kept for `query` on this connection, preparing and keeping it first when
// there is none (or none for these kinds of values); a connection that keeps none runs it once.
long long runKept(soci::session& sql, std::string_view query, const std::vector<Param>& params,
                  const std::function<void(const soci::row&)>* onRow)
{
    const bool answersRows = onRow != nullptr;
    Connection* connection = connectionOf(sql);
    if (!connection) return Prepared(sql, query, params, answersRows).run(params, onRow);
    auto& statements = connection->statements;
    auto it = statements.find(query);
    if (it == statements.end() || !it->second.statement->fits(params, answersRows)) {
        auto prepared = std::make_unique<Prepared>(*connection->pooled, query, params, answersRows);
        if (it == statements.end()) {
            if (statements.size() >= kMaxStatements)
                statements.erase(std::min_element(statements.begin(), statements.end(), [](const auto& a, const auto& b) {
                    return a.second.lastUse < b.second.lastUse;
                }));
            it = statements.emplace(std::string(query), Kept{}).first;
        }
        it->second.statement = std::move(prepared);
    }
    it->second.lastUse = ++connection->uses;
    try {
        return it->second.statement->run(params, onRow);
    } catch (...) {
        // Whatever state the failure left the statement in, the next call starts afresh.
        statements.erase(it);
        throw;
    }
}

} // namespace

void forEachRow(soci::session& sql, std::string_view query, const std::vector<Param>& params,
                const std::function<void(const soci::row&)>& onRow)
{
    runKept(sql, query, params, &onRow);
}

long long execute(soci::session& sql, std::string_view query, const std::vector<Param>& params)
{
    return runKept(sql, query, params, nullptr);
}

void attachStatementCache(soci::session& pooled)
{
    std::lock_guard lock(registryMutex);
    registry[pooled.get_backend()] = Connection{&pooled, {}};
}

soci::session* detachStatementCache(soci::session& sql)
{
    Connection gone;
    {
        std::lock_guard lock(registryMutex);
        const auto it = registry.find(sql.get_backend());
        if (it == registry.end()) return nullptr;
        gone = std::move(it->second);
        registry.erase(it);
    }
    // The statements are finalised here, outside the lock, while their connection is open.
    return gone.pooled;
}

} // namespace durnak::server::db
