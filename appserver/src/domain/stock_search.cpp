#include "domain/stock_search.hpp"

#include <functional>
#include <string>
#include <unordered_set>

#include <soci/soci.h>

#include "domain/search_text.hpp"
#include "store/statement_cache.hpp"

namespace durnak::server::domain {
namespace {

// The matches in rank order, each item once (at its best rank).
class Ranking {
public:
    void add(long long id)
    {
        if (seen_.insert(id).second) order_.push_back(id);
    }
    bool empty() const { return order_.empty(); }
    StockMatches cut(std::size_t cap) &&
    {
        StockMatches m;
        m.total = order_.size();
        if (order_.size() > cap) order_.resize(cap);
        m.ids = std::move(order_);
        return m;
    }

private:
    std::vector<long long> order_;
    std::unordered_set<long long> seen_;
};

// A stock number as the row holds it (the databases answer different integer types).
long long idOf(const soci::row& row)
{
    switch (row.get_properties(0).get_data_type()) {
    case soci::dt_integer: return row.get<int>(0);
    case soci::dt_long_long: return row.get<long long>(0);
    case soci::dt_unsigned_long_long: return static_cast<long long>(row.get<unsigned long long>(0));
    case soci::dt_string: return std::stoll(row.get<std::string>(0));
    default: return static_cast<long long>(row.get<double>(0));
    }
}

std::string textOf(const soci::row& row, std::size_t column)
{
    return row.get_indicator(column) == soci::i_ok ? row.get<std::string>(column) : std::string();
}

// Runs a query answering stock numbers with the given text parameters bound in order.
void collect(soci::session& sql, const std::string& query, std::vector<std::string> params,
             const std::function<void(const soci::row&)>& onRow)
{
    std::vector<db::Param> values(std::make_move_iterator(params.begin()), std::make_move_iterator(params.end()));
    db::forEachRow(sql, query, values, onRow);
}

void collect(soci::session& sql, const std::string& query, std::vector<std::string> params, Ranking& into)
{
    collect(sql, query, std::move(params), [&](const soci::row& row) { into.add(idOf(row)); });
}

// Active items among the stock numbers a subquery answers, in stock order.
std::string activeAmong(const std::string& subquery, const std::string& columns = "s.stokno")
{
    return "SELECT " + columns + " FROM stock s WHERE s.active = 1 AND s.stokno IN (" + subquery +
           ") ORDER BY s.stokno";
}

// Whether a folded text holds every word as the word search matches it: long words
// anywhere, short ones as word starts.
bool holdsWords(const std::string& folded, const std::vector<std::string>& longWords,
                const std::vector<std::string>& shortWords)
{
    for (const auto& w : longWords)
        if (folded.find(w) == std::string::npos) return false;
    for (const auto& w : shortWords)
        if (folded.find(w) == std::string::npos) return false;
    return true;
}

// PostgreSQL keeps the search text in a plain table with trigram indexes: a substring
// match is LIKE '%text%' there (FTS5 phrases in SQLite).
bool onPostgres(soci::session& sql)
{
    return sql.get_backend_name() == "postgresql";
}

std::string likeAnywhere(std::string_view text)
{
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

} // namespace

StockMatches findStock(soci::session& sql, std::string_view text, std::size_t cap)
{
    Ranking ranking;
    const std::string key = codeKey(text);
    if (key.empty() || cap == 0) return {};

    const std::string activeCode = " FROM stock_codes c JOIN stock s ON s.stokno = c.stokno AND s.active = 1";
    collect(sql, "SELECT c.stokno" + activeCode + " WHERE c.key = :k ORDER BY c.stokno", {key}, ranking);
    // A whole code or barcode that names items is what was meant: fragments of it inside
    // other codes and names would only bury them (and a barcode's digits are in every one).
    const bool exactHit = !ranking.empty() && key.size() >= kWholeCodeLength;
    if (key.size() >= 2)
        collect(sql, "SELECT c.stokno" + activeCode + " WHERE c.key > :k AND c.key < :hi ORDER BY c.key, c.stokno",
                {key, key + "~"}, ranking);
    if (exactHit) return std::move(ranking).cut(cap);
    const bool postgres = onPostgres(sql);
    if (key.size() >= 3) {
        if (postgres)
            collect(sql, activeAmong("SELECT rowid FROM stock_search WHERE codes LIKE :q"), {likeAnywhere(key)},
                    ranking);
        else
            collect(sql, activeAmong("SELECT rowid FROM stock_search WHERE stock_search MATCH :q"),
                    {ftsPhrase("codes", key)}, ranking);
    }

    // Trigrams need three letters; shorter words narrow the matches as word starts.
    std::string match;
    std::vector<std::string> longWords, shortWords;
    for (const auto& w : searchWords(text)) {
        if (w.size() >= 3) {
            if (!match.empty()) match += " AND ";
            match += ftsPhrase("words", w);
            longWords.push_back(w);
        } else {
            shortWords.push_back(" " + w);
        }
    }
    if (!match.empty()) {
        std::string query = "SELECT rowid FROM stock_search WHERE ";
        std::vector<std::string> params;
        if (postgres) {
            for (std::size_t i = 0; i < longWords.size(); ++i) {
                query += (i ? " AND words LIKE :w" : "words LIKE :w") + std::to_string(i);
                params.push_back(likeAnywhere(longWords[i]));
            }
        } else {
            query += "stock_search MATCH :q";
            params.push_back(match);
        }
        for (std::size_t i = 0; i < shortWords.size(); ++i) {
            query += std::string(postgres ? " AND strpos(words, :s" : " AND instr(words, :s") + std::to_string(i) +
                     ") > 0";
            params.push_back(shortWords[i]);
        }
        // Items named so come before those that match through make, model or group.
        std::vector<long long> byOtherFields;
        collect(sql, activeAmong(query, "s.stokno, s.name, s.other_name"), std::move(params),
                [&](const soci::row& row) {
                    const std::string names = " " + foldText(textOf(row, 1)) + " " + foldText(textOf(row, 2)) + " ";
                    if (holdsWords(names, longWords, shortWords)) ranking.add(idOf(row));
                    else byOtherFields.push_back(idOf(row));
                });
        for (auto id : byOtherFields) ranking.add(id);
    }
    return std::move(ranking).cut(cap);
}

} // namespace durnak::server::domain
