// Ordering from a list: matching pasted lines to items, adding many lines in one call that a
// client may repeat safely, and ordering a previous order again.

#include <algorithm>
#include <map>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "dispatch/method_registry.hpp"
#include "domain/catalogue_index.hpp"
#include "domain/search_text.hpp"
#include "methods/basket_lines.hpp"
#include "methods/domain_support.hpp"
#include "methods/methods.hpp"
#include "methods/stock_rows.hpp"

namespace durnak::server {
namespace {

using protocol::Column;
using protocol::FieldType;
using protocol::Value;

constexpr std::size_t kMaxLines = 2000;
constexpr std::size_t kMaxLineText = 200;
constexpr std::size_t kMaxKey = 100;
constexpr std::size_t kMaxCandidates = 20;

// ---------------------------------------------------------------------------------------
// Matching

enum class MatchKind { None, Code, Barcode, Oem };

const char* matchName(MatchKind kind)
{
    switch (kind) {
    case MatchKind::Code: return "KOD";
    case MatchKind::Barcode: return "BARKOD";
    case MatchKind::Oem: return "OEM";
    default: return "";
    }
}

struct LineMatch {
    MatchKind kind = MatchKind::None;
    std::vector<long long> items;
};

// The items one typed code names: by item code, else by barcode, else by OEM number, each
// compared as a code key so that separators and Turkish letters do not matter.
class LineMatcher {
public:
    explicit LineMatcher(soci::session& sql)
        : st_((sql.prepare << "SELECT s.stokno, s.code, s.barcode, s.oem1, s.oem2, s.oem3, s.oem4"
                              " FROM stock_codes c JOIN stock s ON s.stokno = c.stokno"
                              " WHERE c.key = :k AND s.active = 1 ORDER BY s.stokno",
               soci::use(key_), soci::into(stokno_), soci::into(code_), soci::into(barcode_), soci::into(oem_[0]),
               soci::into(oem_[1]), soci::into(oem_[2]), soci::into(oem_[3])))
    {
    }

    LineMatch match(std::string_view text)
    {
        key_ = domain::codeKey(text);
        if (key_.empty()) return {};
        std::vector<long long> byCode, byBarcode, byOem;
        st_.execute(false);
        while (st_.fetch()) {
            if (domain::codeKey(code_) == key_) byCode.push_back(stokno_);
            else if (domain::codeKey(barcode_) == key_) byBarcode.push_back(stokno_);
            else if (domain::oemKeys(oem_[0], oem_[1], oem_[2], oem_[3]).count(key_)) byOem.push_back(stokno_);
        }
        LineMatch m;
        if (!byCode.empty()) m = {MatchKind::Code, std::move(byCode)};
        else if (!byBarcode.empty()) m = {MatchKind::Barcode, std::move(byBarcode)};
        else if (!byOem.empty()) m = {MatchKind::Oem, std::move(byOem)};
        if (m.items.size() > kMaxCandidates) m.items.resize(kMaxCandidates);
        return m;
    }

private:
    std::string key_, code_, barcode_, oem_[4];
    long long stokno_ = 0;
    soci::statement st_;
};

std::vector<std::string> lineTexts(const Value& value)
{
    const auto& array = value.asJsonArray();
    if (array.size() > kMaxLines)
        throw DomainError("En çok " + std::to_string(kMaxLines) + " satır bir defada eşleştirilebilir.");
    std::vector<std::string> texts;
    texts.reserve(array.size());
    for (const auto& v : array) {
        if (!v.is_string()) throw DomainError("Satırlar metin olmalı.");
        if (v.as_string().size() > kMaxLineText) throw DomainError("Satır çok uzun: " + std::string(v.as_string()));
        texts.emplace_back(v.as_string());
    }
    return texts;
}

// Copies row `from` of a stock list into `to` from column `offset` on.
void copyStockRow(const protocol::Table& from, std::size_t row, protocol::Table& to, std::size_t toRow,
                  std::size_t offset)
{
    for (std::size_t c = 0; c < from.columnCount(); ++c) to.setCell(toRow, offset + c, from.cell(row, c));
}

std::vector<Column> withStockColumns(std::vector<Column> leading)
{
    for (auto& c : stockColumns()) leading.push_back(std::move(c));
    return leading;
}

// One row per candidate item of every line (a line with several matches has several rows,
// a line without any has one row without an item): SATIR (the line's position), ESLESME
// (how it matched), ADAY (how many items it matched), then the stock-list columns.
protocol::Table matchLines(soci::session& sql, const std::vector<std::string>& texts, const domain::Discounts& rates)
{
    LineMatcher matcher(sql);
    std::vector<LineMatch> matches;
    matches.reserve(texts.size());
    std::vector<long long> ids;
    for (const auto& t : texts) {
        matches.push_back(matcher.match(t));
        for (auto id : matches.back().items) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const protocol::Table priced = stockRows(sql, ids, rates);
    std::map<long long, std::size_t> rowOf;
    for (std::size_t r = 0; r < priced.rowCount(); ++r) rowOf[priced.intAt(r, 0)] = r;

    protocol::Table answer(withStockColumns({intColumn("SATIR"), textColumn("ESLESME", 10), intColumn("ADAY")}));
    answer.reserve(texts.size());
    for (std::size_t line = 0; line < matches.size(); ++line) {
        const auto& m = matches[line];
        auto start = [&] {
            const auto r = answer.appendRow();
            answer.setInt(r, 0, static_cast<std::int64_t>(line));
            answer.setText(r, 1, matchName(m.kind));
            answer.setInt(r, 2, static_cast<std::int64_t>(m.items.size()));
            return r;
        };
        if (m.items.empty()) start();
        for (auto id : m.items) copyStockRow(priced, rowOf.at(id), answer, start(), 3);
    }
    return answer;
}

// ---------------------------------------------------------------------------------------
// Keys of repeatable additions

std::string checkedKey(const Value& value)
{
    std::string key = boundedText(value, kMaxKey);
    if (key.empty()) throw DomainError("İşlem anahtarı boş olamaz.");
    return key;
}

std::optional<std::string> storedAnswer(soci::session& sql, std::int32_t carino, const std::string& key)
{
    std::string answer;
    sql << "SELECT answer FROM basket_bulk_keys WHERE carino = :c AND key = :k", soci::into(answer),
        soci::use(carino), soci::use(key);
    if (!sql.got_data()) return std::nullopt;
    return answer;
}

void storeAnswer(soci::session& sql, std::int32_t carino, const std::string& key, const std::string& answer)
{
    sql << "INSERT INTO basket_bulk_keys (carino, key, answer) VALUES (:c, :k, :a)", soci::use(carino),
        soci::use(key), soci::use(answer);
}

// ---------------------------------------------------------------------------------------
// Bulk addition

struct BulkLine {
    std::int64_t stokno = 0;
    double qty = 0;
    bool added = false;
    std::string note;
};

std::vector<Column> bulkColumns()
{
    return {intColumn("SATIR"), intColumn("STOKNO"), realColumn("MIKTAR"), intColumn("SONUC"),
            textColumn("ACIKLAMA", 200)};
}

protocol::Table bulkTable(const std::vector<BulkLine>& lines)
{
    protocol::Table table(bulkColumns());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        RowWriter w(table);
        w.integer(static_cast<std::int64_t>(i)).integer(lines[i].stokno).real(lines[i].qty);
        w.integer(lines[i].added ? 1 : 0).text(lines[i].note);
    }
    return table;
}

std::string encodeBulk(const std::vector<BulkLine>& lines)
{
    boost::json::array out;
    for (const auto& l : lines) out.push_back(boost::json::array{l.stokno, l.qty, l.added, l.note});
    return boost::json::serialize(out);
}

std::vector<BulkLine> decodeBulk(const std::string& stored)
{
    std::vector<BulkLine> lines;
    const boost::json::value parsed = boost::json::parse(stored);
    for (const auto& v : parsed.as_array()) {
        const auto& a = v.as_array();
        lines.push_back({a[0].to_number<std::int64_t>(), a[1].to_number<double>(), a[2].as_bool(),
                         std::string(a[3].as_string())});
    }
    return lines;
}

// [{"stokno": 12, "miktar": 2}, ...]; a line that is not of that form is answered as such.
std::vector<BulkLine> requestedLines(const Value& value)
{
    const auto& array = value.asJsonArray();
    if (array.size() > kMaxLines)
        throw DomainError("En çok " + std::to_string(kMaxLines) + " satır bir defada eklenebilir.");
    std::vector<BulkLine> lines;
    lines.reserve(array.size());
    for (const auto& v : array) {
        BulkLine l;
        const auto* o = v.if_object();
        const auto* stokno = o ? o->if_contains("stokno") : nullptr;
        const auto* miktar = o ? o->if_contains("miktar") : nullptr;
        if (stokno && stokno->is_int64() && miktar && miktar->is_number()) {
            l.stokno = stokno->as_int64();
            l.qty = miktar->to_number<double>();
        } else {
            l.note = "Geçersiz satır.";
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

// Adds every valid line in one transaction; the answer is stored under the key with it, so
// a repeat answers the first outcome and adds nothing.
std::vector<BulkLine> addLines(soci::session& sql, std::int32_t carino, std::vector<BulkLine> lines,
                               const std::string& key, std::int32_t enteredBy)
{
    db::WriteTransaction tx(sql, carino);
    if (auto stored = storedAnswer(sql, carino, key)) return decodeBulk(*stored);
    const auto customer = customerTerms(sql, carino);
    BasketAdder basket(sql, customer, knownUser(sql, enteredBy));
    for (auto& l : lines) {
        if (!l.note.empty()) continue;
        try {
            if (l.stokno <= 0 || l.stokno > INT32_MAX) throw DomainError("Stok bulunamadı: " + std::to_string(l.stokno));
            l.qty = checkedQuantity(l.qty);
            basket.add(static_cast<std::int32_t>(l.stokno), l.qty);
            l.added = true;
            l.note = "Eklendi";
        } catch (const DomainError& e) {
            l.note = e.what();
        }
    }
    storeAnswer(sql, carino, key, encodeBulk(lines));
    tx.commit();
    return lines;
}

// ---------------------------------------------------------------------------------------
// Reorder

// One stock-list row of an item whatever its state (a passive item too).
protocol::Table itemRow(soci::session& sql, long long stokno, const domain::Discounts& rates)
{
    return stockList(sql, std::string("SELECT ") + kStockSelect + " FROM stock s WHERE s.stokno = :n", {stokno}, rates,
                     StockList::Search);
}

struct OrderLine {
    long long stokno;
    double qty;
    bool active;
    int durum;
};

std::vector<OrderLine> orderLines(soci::session& sql, std::int32_t carino, std::int32_t order)
{
    int owner = 0;
    sql << "SELECT carino FROM orders WHERE id = :o", soci::into(owner), soci::use(order);
    if (!sql.got_data() || owner != carino) throw DomainError("Sipariş bulunamadı: " + std::to_string(order));
    std::vector<OrderLine> lines;
    soci::rowset<soci::row> rows = (sql.prepare << "SELECT l.stokno, l.qty, s.active, s.durum FROM order_lines l"
                                                   " JOIN stock s ON s.stokno = l.stokno"
                                                   " WHERE l.order_id = :o ORDER BY l.id",
                                    soci::use(order));
    for (const auto& r : rows)
        lines.push_back({db::integer(r, 0), db::real(r, 1), db::integer(r, 2) != 0, static_cast<int>(db::integer(r, 3))});
    return lines;
}

// The lines that could not go into the basket, each followed by its equivalents: NEDEN
// ("Pasif" or "Yok"; empty on an equivalent's row), MUADILNO (0 on the line's own row, the
// line's item on its equivalents' rows), SIPARISMIKTAR (the ordered quantity), then the
// stock-list columns.
struct Reorder {
    protocol::Table left;
    std::int32_t added = 0;
};

Reorder reorder(soci::session& sql, std::int32_t carino, std::int32_t order, const std::string& key,
                std::int32_t enteredBy)
{
    db::WriteTransaction tx(sql, carino);
    const auto customer = customerTerms(sql, carino);
    const auto lines = orderLines(sql, carino, order);
    // A reorder's key lives apart from the bulk additions' keys: the same text used for both
    // must not hand one the other's answer.
    const std::string storedKey = key.empty() ? std::string() : "tekrar:" + key;
    const auto stored = key.empty() ? std::nullopt : storedAnswer(sql, carino, storedKey);
    BasketAdder basket(sql, customer, knownUser(sql, enteredBy));

    Reorder result;
    result.left = protocol::Table(
        withStockColumns({textColumn("NEDEN", 20), intColumn("MUADILNO"), realColumn("SIPARISMIKTAR")}));
    auto list = [&](const protocol::Table& rows, const char* why, long long of, double qty) {
        for (std::size_t r = 0; r < rows.rowCount(); ++r) {
            const auto to = result.left.appendRow();
            result.left.setText(to, 0, why);
            result.left.setInt(to, 1, of);
            result.left.setReal(to, 2, qty);
            copyStockRow(rows, r, result.left, to, 3);
        }
    };
    for (const auto& l : lines) {
        const char* why = !l.active ? "Pasif" : l.durum == 0 ? "Yok" : nullptr;
        if (!why) {
            if (!stored) {
                basket.add(static_cast<std::int32_t>(l.stokno), checkedQuantity(l.qty));
                ++result.added;
            }
            continue;
        }
        list(itemRow(sql, l.stokno, customer.rates), why, 0, l.qty);
        list(equivalentRows(sql, static_cast<std::int32_t>(l.stokno), customer.rates), "", l.stokno, l.qty);
    }
    if (stored) {
        const boost::json::value first = boost::json::parse(*stored);
        result.added = first.as_object().at("eklenen").to_number<std::int32_t>();
    } else if (!key.empty()) {
        storeAnswer(sql, carino, storedKey, boost::json::serialize(boost::json::object{{"eklenen", result.added}}));
    }
    tx.commit();
    return result;
}

} // namespace

void registerOrderingMethods(MethodRegistry& registry)
{
    registry.add("HizliSiparisEslestir", [](CallContext& call, std::vector<Value>& params) {
        const auto texts = lineTexts(params.at(0));
        const auto session = sessionRecord(params.at(1));
        auto& sql = call.db();
        return call.reply(protocol::DataPacket{matchLines(sql, texts, ratesFor(sql, session.FCARINO))});
    });

    registry.add("SepetTopluEkle", [](CallContext& call, std::vector<Value>& params) {
        const auto carino = params.at(1).asInt32();
        auto lines = requestedLines(params.at(2));
        const std::string key = checkedKey(params.at(3));
        const auto enteredBy = params.at(4).asInt32();
        return call.reply(bulkTable(addLines(call.db(), carino, std::move(lines), key, enteredBy)));
    });

    registry.add("SiparisTekrarla", [](CallContext& call, std::vector<Value>& params) {
        const auto carino = params.at(1).asInt32();
        const auto order = params.at(2).asInt32();
        const auto enteredBy = params.at(3).asInt32();
        const std::string key = boundedText(params.at(4), kMaxKey);
        auto result = reorder(call.db(), carino, order, key, enteredBy);
        return call.reply(protocol::DataPacket{std::move(result.left)}, {{5, Value(result.added)}});
    });
}

} // namespace durnak::server
