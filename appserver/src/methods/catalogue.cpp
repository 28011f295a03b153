// Catalogue: stock search, new and campaign items, item pictures.


#include <algorithm>
#include <numeric>

#include <boost/json/serialize.hpp>

#include "dispatch/method_registry.hpp"
#include "domain/stock_notices.hpp"
#include "domain/stock_search.hpp"
#include "methods/basket_lines.hpp"
#include "methods/domain_support.hpp"
#include "methods/methods.hpp"
#include "methods/stock_rows.hpp"
#include "store/dialect.hpp"
#include "store/statement_cache.hpp"

namespace durnak::server {
namespace {

using protocol::Value;

constexpr std::size_t kMaxSearchText = protocol::kMaxSearchTextBytes;
constexpr int kListCap = 2000;  // new and campaign lists

protocol::Table flaggedList(soci::session& sql, std::int32_t carino, const char* where, StockList list)
{
    return stockList(sql,
                     std::string("SELECT ") + kStockSelect + " FROM stock s WHERE s.active = 1 AND " + where +
                         " ORDER BY s.created_at DESC, s.stokno DESC LIMIT :cap",
                     {static_cast<long long>(kListCap)}, ratesFor(sql, carino), list);
}

} // namespace

domain::Discounts ratesFor(soci::session& sql, std::int32_t carino)
{
    if (carino == 0) return {};
    return customerTerms(sql, carino).rates;
}

protocol::Table stockRows(soci::session& sql, const std::vector<long long>& ids, const domain::Discounts& rates)
{
    if (ids.empty()) return protocol::Table(stockColumns());
    boost::json::array list;
    for (auto id : ids) list.emplace_back(id);
    // json_each numbers the ids, so the rows come back in the search's order.
    const std::string query = std::string("SELECT ") + kStockSelect + " FROM " +
                              dialect::numberedIds(dialectOf(sql), ":ids") +
                              " JOIN stock s ON s.stokno = j.value WHERE s.active = 1 ORDER BY j.key";
    return stockList(sql, query, {boost::json::serialize(list)}, rates, StockList::Search);
}

namespace {

// Available ("Var") first, then the others that can still be had, "Yok" last.
int availabilityRank(std::int64_t durum)
{
    return durum == 1 ? 0 : durum == 0 ? 2 : 1;
}

} // namespace

protocol::Table equivalentRows(soci::session& sql, std::int32_t stokno, const domain::Discounts& rates)
{
    const long long item = stokno;
    const protocol::Table found =
        stockList(sql,
                  std::string("SELECT ") + kStockSelect +
                      " FROM stock s WHERE s.active = 1 AND s.stokno <> :n AND s.stokno IN"
                      " (SELECT b.stokno FROM stock_oem a JOIN stock_oem b ON b.key = a.key"
                      " WHERE a.stokno = :m) ORDER BY s.stokno LIMIT :cap",
                  {item, item, static_cast<long long>(kEquivalentsCap)}, rates, StockList::Search);
    const auto durum = static_cast<std::size_t>(found.columnIndex("DURUM"));
    const auto net = static_cast<std::size_t>(found.columnIndex("NETFIYAT"));
    std::vector<std::size_t> order(found.rowCount());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int ra = availabilityRank(found.intAt(a, durum)), rb = availabilityRank(found.intAt(b, durum));
        if (ra != rb) return ra < rb;
        return found.realAt(a, net) < found.realAt(b, net);
    });
    protocol::Table sorted(stockColumns());
    sorted.reserve(order.size());
    for (auto from : order) {
        const auto to = sorted.appendRow();
        for (std::size_t c = 0; c < found.columnCount(); ++c) sorted.setCell(to, c, found.cell(from, c));
    }
    return sorted;
}

void registerCatalogueMethods(MethodRegistry& registry)
{
    registry.add("StokAraGetir", [](CallContext& call, std::vector<Value>& params) {
        const std::string text = boundedText(params.at(0), kMaxSearchText);
        const auto session = sessionRecord(params.at(1));
        auto& sql = call.db();
        const auto rates = ratesFor(sql, session.FCARINO);
        return call.reply(protocol::DataPacket{stockRows(sql, domain::findStock(sql, text).ids, rates)});
    });

    // The same search with the number of every match, so a client can say when the list was cut.
    registry.add("StokAraGetir2", [](CallContext& call, std::vector<Value>& params) {
        const std::string text = boundedText(params.at(0), kMaxSearchText);
        const auto session = sessionRecord(params.at(1));
        auto& sql = call.db();
        const auto rates = ratesFor(sql, session.FCARINO);
        const auto found = domain::findStock(sql, text);
        const auto total = static_cast<std::int32_t>(std::min<std::size_t>(found.total, INT32_MAX));
        return call.reply(protocol::DataPacket{stockRows(sql, found.ids, rates)}, {{2, Value(total)}});
    });

    registry.add("YenilerVer2", [](CallContext& call, std::vector<Value>& params) {
        return call.reply(
            protocol::DataPacket{flaggedList(call.db(), params.at(0).asInt32(), "s.is_new <> 0", StockList::NewItems)});
    });

    // satici (the user type) changes nothing in the answer: the client hides columns itself.
    registry.add("KampanyaliVer2", [](CallContext& call, std::vector<Value>& params) {
        return call.reply(protocol::DataPacket{flaggedList(
            call.db(), params.at(0).asInt32(), "s.is_campaign <> 0 AND s.campaign_price > 0", StockList::Campaign)});
    });

    registry.add("MuadilVer", [](CallContext& call, std::vector<Value>& params) {
        const auto stokno = params.at(0).asInt32();
        const auto session = sessionRecord(params.at(1));
        auto& sql = call.db();
        return call.reply(protocol::DataPacket{equivalentRows(sql, stokno, ratesFor(sql, session.FCARINO))});
    });

    // "Gelince Haber Ver": 1 when the request was stored, 0 when the same one waits already.
    registry.add("StokHaberIste", [](CallContext& call, std::vector<Value>& params) {
        const auto carino = params.at(1).asInt32();
        const auto stokno = params.at(2).asInt32();
        const auto enteredBy = params.at(3).asInt32();
        auto& sql = call.db();
        db::WriteTransaction tx(sql);
        if (!customerExists(sql, carino)) throw DomainError("Cari bulunamadı: " + std::to_string(carino));
        const auto user = knownUser(sql, enteredBy);
        if (!user) throw DomainError("Kullanıcı bulunamadı: " + std::to_string(enteredBy));
        switch (domain::requestStockNotice(sql, carino, *user, stokno)) {
        case domain::NoticeRequest::UnknownItem: throw DomainError("Stok bulunamadı: " + std::to_string(stokno));
        case domain::NoticeRequest::Available: throw DomainError("Bu ürün şu an stokta var; sepete ekleyebilirsiniz.");
        case domain::NoticeRequest::AlreadyOpen: return call.reply(std::int32_t{0});
        case domain::NoticeRequest::Stored: break;
        }
        tx.commit();
        return call.reply(std::int32_t{1});
    });

    // An item without a picture answers an empty stream of length 0.
    registry.add("ResimVer5", [](CallContext& call, std::vector<Value>& params) {
        const std::int32_t stokno = params.at(0).asInt32();
        std::string jpeg;
        soci::indicator ind = soci::i_null;
        call.db() << "SELECT jpeg FROM stock_pictures WHERE stokno = :n", soci::into(jpeg, ind), soci::use(stokno);
        if (!call.db().got_data() || ind != soci::i_ok) jpeg.clear();
        else dialect::blobResult(dialectOf(call.db()), jpeg);
        const auto length = static_cast<std::int64_t>(jpeg.size());
        return call.reply(protocol::Stream{std::move(jpeg)}, {{1, Value(length)}});
    });
}

} // namespace durnak::server
