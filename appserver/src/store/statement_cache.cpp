#include "store/statement_cache.hpp"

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

// Texts kept per connection at most; others run once (queries built from a search's words
// have many forms).
constexpr std::size_t kMaxStatements = 64;

// A prepared statement with the storage its values are bound to (by address, so the
// containers never move an element).
class Prepared {
public:
    Prepared(soci::session& sql, std::string_view query, const std::vector<Param>& params)
        : st_(sql), sqlite_(sql.get_backend_name() == "sqlite3")
    {
        for (const auto& p : params) {
            kinds_.push_back(p.index());
            std::visit([this](const auto& v) { bind(v); }, p);
        }
        st_.exchange(soci::into(row_));
        st_.alloc();
        st_.prepare(std::string(query));
        st_.define_and_bind();
    }

    bool fits(const std::vector<Param>& params) const
    {
        if (params.size() != kinds_.size()) return false;
        std::size_t i = 0;
        for (const auto& p : params)
            if (p.index() != kinds_[i++]) return false;
        return true;
    }

    void run(const std::vector<Param>& params, const std::function<void(const soci::row&)>& onRow)
    {
        std::size_t nInt = 0, nReal = 0, nText = 0;
        for (const auto& p : params) {
            if (const auto* i = std::get_if<long long>(&p)) ints_[nInt++] = *i;
            else if (const auto* r = std::get_if<double>(&p)) reals_[nReal++] = *r;
            else texts_[nText++] = std::get<std::string>(p);
        }
        st_.execute(false);
        while (st_.fetch()) onRow(row_);
        // A SQLite statement not reset keeps its read transaction, and with it the WAL, from
        // ending until it runs again.
        if (sqlite_) sqlite_api::sqlite3_reset(nativeStatement());
    }

private:
    void bind(long long v)
    {
        ints_.push_back(v);
        st_.exchange(soci::use(ints_.back()));
    }
    void bind(double v)
    {
        reals_.push_back(v);
        st_.exchange(soci::use(reals_.back()));
    }
    void bind(const std::string& v)
    {
        texts_.push_back(v);
        st_.exchange(soci::use(texts_.back()));
    }

    // SQLite's functions as SOCI declares them (in a namespace of its own).
    sqlite_api::sqlite3_stmt* nativeStatement()
    {
        return static_cast<soci::sqlite3_statement_backend*>(st_.get_backend())->stmt_;
    }

    soci::statement st_;
    bool sqlite_;
    soci::row row_;
    std::deque<long long> ints_;
    std::deque<double> reals_;
    std::deque<std::string> texts_;
    std::vector<std::size_t> kinds_;
};

// The kept statements of one pooled connection. Only the caller holding the connection
// touches them, so they need no lock of their own.
struct Connection {
    soci::session* pooled;  // statements refer to the pool's session, which outlives every lease
    std::map<std::string, std::unique_ptr<Prepared>, std::less<>> statements;
};

std::mutex registryMutex;
std::unordered_map<const void*, Connection> registry;  // by connection backend

Connection* connectionOf(soci::session& sql)
{
    std::lock_guard lock(registryMutex);
    const auto it = registry.find(sql.get_backend());
    return it == registry.end() ? nullptr : &it->second;
}

} // namespace

void forEachRow(soci::session& sql, std::string_view query, const std::vector<Param>& params,
                const std::function<void(const soci::row&)>& onRow)
{
    Connection* connection = connectionOf(sql);
    if (!connection) {
        Prepared(sql, query, params).run(params, onRow);
        return;
    }
    auto& statements = connection->statements;
    auto it = statements.find(query);
    if (it == statements.end() || !it->second->fits(params)) {
        if (it == statements.end() && statements.size() >= kMaxStatements) {
            Prepared(*connection->pooled, query, params).run(params, onRow);
            return;
        }
        auto prepared = std::make_unique<Prepared>(*connection->pooled, query, params);
        if (it == statements.end()) it = statements.emplace(std::string(query), std::move(prepared)).first;
        else it->second = std::move(prepared);
    }
    try {
        it->second->run(params, onRow);
    } catch (...) {
        // Whatever state the failure left the statement in, the next call starts afresh.
        statements.erase(it);
        throw;
    }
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
