// Basket and order: the server-held basket with its ticks, delivery and cargo choices,
// and the order built from the ticked lines.

#include <algorithm>
#include <cmath>

#include "dispatch/method_registry.hpp"
#include "domain/amount_text.hpp"
#include "domain/dates.hpp"
#include "methods/basket_lines.hpp"
#include "methods/credit.hpp"
#include "methods/domain_support.hpp"
#include "methods/methods.hpp"
#include "log.hpp"
#include "store/dialect.hpp"

namespace durnak::server {
namespace {

using protocol::Column;
using protocol::FieldType;
using protocol::Value;

// The longest customer note an order keeps; SiparisKaydet bounds the client's note text to this
// many characters before it reaches saveOrder.
constexpr std::size_t kMaxNote = 4000;

// Throws a DomainError for an unknown customer number. Otherwise it returns the number unchanged,
// so a caller can check and pass it on in one expression, as SepetVer2 does, or call it only for
// the check inside a write transaction.
std::int32_t customerOf(soci::session& sql, std::int32_t carino)
{
    if (!customerExists(sql, carino)) throw DomainError("Cari bulunamadı: " + std::to_string(carino));
    return carino;
}

// The basket grid as the client expects it. basketTable's row writer fills these columns strictly
// in this order, so a column added, removed or moved here needs the same change there.
std::vector<Column> basketColumns()
{
    return {
        intColumn("SIRANO"), intColumn("STOKNO"), intColumn("SEC"), Column{"VERILISTARIHI", FieldType::DateTime},
        Column{"TARIH", FieldType::Date}, textColumn("SAAT", 8), intColumn("SIPARISNO"), intColumn("CARINO"),
        textColumn("BARKOD", 30), textColumn("STOKADI", 100), textColumn("MARKA", 50), textColumn("MODEL", 50),
        textColumn("FINISHKOD", 40), textColumn("OEMNO", 40), textColumn("OEM1", 40), textColumn("OEM2", 40),
        textColumn("OEM3", 40), textColumn("OEM4", 40), textColumn("DIGERADI", 100), textColumn("DPKOD", 40),
        textColumn("PKOD", 40), textColumn("ANAGRUP", 50), textColumn("OZELKOD", 40), textColumn("URETICIKODU", 40),
        realColumn("MIKTAR"), realColumn("BIRIMFIYAT"), realColumn("TUTAR"), realColumn("INDIRIMORANI1"),
        realColumn("INDIRIMORANI2"), realColumn("INDIRIMORANI3"), realColumn("INDIRIMORANI4"),
        textColumn("INDIRIMYAZI", 30), realColumn("INDIRIMTUTAR"), realColumn("NETBIRIMFIYAT"), realColumn("KDV"),
        realColumn("VERGITUTARI"), realColumn("NETTUTAR"), realColumn("KDVLITUTAR"), textColumn("KUR", 5),
        realColumn("KURTL"), textColumn("ACIKLAMA", 100), textColumn("VEREN", 50), intColumn("VERENIDNO"),
        intColumn("AKTAR"), intColumn("DURUM"), intColumn("K"), realColumn("KALAN"),
    };
}

// Lists the customer's basket lines in sirano order, joined with the stock item and with the user
// who entered the line, if any. Amounts are not stored in the basket: each row's gross, discount,
// net and VAT figures are worked out again from the stored quantity, unit price, discount rates
// and VAT.
protocol::Table basketTable(soci::session& sql, std::int32_t carino)
{
    return tableOf(
        basketColumns(), sql,
        "SELECT b.sirano, b.stokno, b.sec, b.entered_at, b.carino, s.barcode, s.name, s.make,"
        " s.model, s.code, s.oem1, s.oem2, s.oem3, s.oem4, s.other_name, s.dpkod, s.pkod,"
        " s.main_group, s.special_code, s.maker_code, b.qty, b.unit_price, b.disc1, b.disc2,"
        " b.disc3, b.disc4, b.vat, COALESCE(u.username, ''), COALESCE(b.entered_by, 0), s.durum,"
        " b.campaign, s.remaining"
        " FROM basket b JOIN stock s ON s.stokno = b.stokno"
        " LEFT JOIN users u ON u.id = b.entered_by"
        " WHERE b.carino = :c ORDER BY b.sirano",
        {carino},
        [](RowWriter& w, const soci::row& row) {
            using namespace db;
            // entered_at is kept as stored text; it yields the OLE date for VERILISTARIHI, its
            // whole-day part for TARIH and the clock time for SAAT.
            const std::string enteredAt = text(row, 3);
            const double when = domain::oleFromStored(enteredAt);
            // The four discount rates start at column 22 (disc1 to disc4) and feed both the
            // amounts and the INDIRIMYAZI text.
            const domain::Discounts rates = discounts(row, 22);
            const double qty = real(row, 20), unit = real(row, 21), vat = real(row, 26);
            const auto a = domain::lineAmounts(qty, unit, rates, vat);
            w.integer(integer(row, 0)).integer(integer(row, 1)).integer(integer(row, 2)).real(when);
            // SIPARISNO is always 0 here, because a basket line belongs to no order yet.
            w.real(std::floor(when)).text(timeOfDay(enteredAt)).integer(0);
            w.integer(integer(row, 4));
            for (std::size_t i = 5; i <= 10; ++i) w.text(text(row, i));  // barcode .. oem1 (OEMNO)
            // Column 10 (oem1) is written a second time on purpose: it fills OEMNO in the loop
            // above and OEM1 here, and the loop then runs on to maker_code for URETICIKODU.
            for (std::size_t i = 10; i <= 19; ++i) w.text(text(row, i));
            w.real(qty).real(unit).real(a.gross).real(rates[0]).real(rates[1]).real(rates[2]).real(rates[3]);
            w.text(domain::discountText(rates)).real(a.discount).real(a.netUnit).real(vat).real(a.vat).real(a.net);
            // Currency is always TL at rate 1 and ACIKLAMA is empty. VEREN is the entering user's
            // name, or empty when there is no user, and AKTAR is 0.
            w.real(a.total).text("TL").real(1).text("").text(text(row, 27)).integer(integer(row, 28)).integer(0);
            // DURUM and KALAN come from the stock item; K is the line's campaign flag.
            w.integer(integer(row, 29)).integer(integer(row, 30)).real(real(row, 31));
        });
}

// Whether a user number names one of the dealer's sales representatives (user types 1 and 2).
bool isRepresentative(soci::session& sql, std::int32_t userId)
{
    // Stays 0 when no active user has this id, so an unknown or inactive user, or id 0, is never a
    // representative.
    long long type = 0;
    db::forEachRow(sql, "SELECT user_type FROM users WHERE id = :id AND active = 1", {userId},
                   [&](const soci::row& row) { type = db::integer(row, 0); });
    return type == 1 || type == 2;
}

// A unit price a sales representative typed.
double checkedPrice(double price)
{
    // Rejects NaN, infinities, zero, negative prices and prices above one billion; it returns the
    // price unchanged otherwise.
    if (!std::isfinite(price) || price <= 0 || price > 1e9)
        throw DomainError("Birim fiyat geçersiz: " + domain::formatMoney(price));
    return price;
}

// A sales representative's typed price (the add dialog unlocks it for them, as the change
// dialog does) replaces the catalogue's unit price. A price of 0 is none given (callers that
// price nothing send it); any other price is checked as on a change.
std::int32_t addToBasket(soci::session& sql, std::int32_t carino, std::int32_t stokno, double qty, double typedPrice,
                         std::int32_t enteredBy)
{
    // The write transaction is opened before any check. An exception thrown by the price check,
    // customerTerms or BasketAdder leaves it uncommitted, so nothing is written.
    db::WriteTransaction tx(sql, carino);
    std::optional<double> price;
    // The representative lookup is skipped when no price was typed. A typed price from a user who
    // is not a representative is ignored, and the catalogue price is used.
    if (typedPrice != 0 && isRepresentative(sql, enteredBy)) price = checkedPrice(typedPrice);
    const auto customer = customerTerms(sql, carino);
    // An unknown enteredBy becomes an empty optional, and the line is then stored with no entering
    // user.
    BasketAdder(sql, customer, knownUser(sql, enteredBy)).add(stokno, qty, price);
    tx.commit();
    return 1;
}

// Changes a line's quantity. A sales representative may also set the line's unit price (the
// change dialog unlocks it for them); a customer's price stays the one the server set.
std::int32_t changeBasketLine(soci::session& sql, std::int32_t carino, std::int32_t sirano, double qty,
                              double price, std::int32_t enteredBy)
{
    db::WriteTransaction tx(sql, carino);
    // Only the customer check is wanted here; an unknown customer throws before anything is
    // updated.
    customerOf(sql, carino);
    long long changed = 0;
    if (isRepresentative(sql, enteredBy)) {
        // A representative's change always carries a price. Sending 0 or an out-of-range price
        // throws, even when only the quantity was meant to change.
        checkedPrice(price);
        changed = db::execute(sql, "UPDATE basket SET qty = :q, unit_price = :p WHERE sirano = :n AND carino = :c",
                              {qty, price, sirano, carino});
    } else {
        changed = db::execute(sql, "UPDATE basket SET qty = :q WHERE sirano = :n AND carino = :c",
                              {qty, sirano, carino});
    }
    // A sirano that is missing or belongs to another customer updates no row. Throwing here keeps
    // the transaction uncommitted.
    if (changed == 0) throw DomainError("Sepet satırı bulunamadı: " + std::to_string(sirano));
    tx.commit();
    return 1;
}

// Reads a lookup table of the id/name/sort shape, ordered by sort with ties broken by id. The
// table name is joined into the SQL text, and this file passes only the fixed names delivery_modes
// and cargo_kinds.
protocol::Table idNameTable(soci::session& sql, const char* table)
{
    return tableOf({intColumn("ID"), Column{"ADI", FieldType::String, 50}},
                   sql.prepare << std::string("SELECT id, name FROM ") + table + " ORDER BY sort, id",
                   [](RowWriter& w, const soci::row& row) { w.integer(db::integer(row, 0)).text(db::text(row, 1)); });
}

// The query must select one COUNT(*) and bind the id as its only parameter. With no row, n stays 0
// and the answer is false.
bool rowExists(soci::session& sql, std::string_view query, std::int32_t id)
{
    long long n = 0;
    db::forEachRow(sql, query, {id}, [&](const soci::row& row) { n = db::integer(row, 0); });
    return n > 0;
}

// A ticked basket line as the order takes it.
struct TickedLine {
    long long sirano, stokno;
    double qty, unit, vat;
    domain::Discounts rates;
    int campaign;
};

// Only ticked lines (sec = 1) are read, in sirano order. The rate list is read from columns 4 to 7
// and VAT from column 8, which is why the initializer does not follow the select order.
std::vector<TickedLine> tickedLines(soci::session& sql, std::int32_t carino)
{
    std::vector<TickedLine> lines;
    db::forEachRow(sql,
                   "SELECT sirano, stokno, qty, unit_price, disc1, disc2, disc3, disc4, vat, campaign"
                   " FROM basket WHERE carino = :c AND sec = 1 ORDER BY sirano",
                   {carino}, [&](const soci::row& r) {
                       using namespace db;
                       lines.push_back({integer(r, 0), integer(r, 1), real(r, 2), real(r, 3), real(r, 8),
                                        {real(r, 4), real(r, 5), real(r, 6), real(r, 7)},
                                        static_cast<int>(integer(r, 9))});
                   });
    return lines;
}

// The totals the order of these lines stores.
DocumentTotals totalsOf(const std::vector<TickedLine>& lines)
{
    DocumentTotals totals;
    // Each line's amounts are computed the same way basketTable computes them, so the total
    // checked against the credit limit matches what the customer saw.
    for (const auto& l : lines) totals.add(domain::lineAmounts(l.qty, l.unit, l.rates, l.vat));
    return totals;
}

// Builds the order from the ticked lines and removes them from the basket in one
// transaction: either the whole order is stored and the lines are gone, or nothing changed.
// A repeated call after a lost answer finds no ticked line and stores nothing twice.
// "615,60": an amount of money as the dealer reads it, with its two decimals.
std::string moneyText(double value)
{
    // Rounds to cents first. For 615.6 the rounded value is 615.6, which turkishNumber renders
    // with one decimal after the comma; the padding below then gives "615,60", and a whole 615
    // gives "615,00".
    std::string text = domain::turkishNumber(std::round(value * 100) / 100);
    const auto comma = text.find(',');
    if (comma == std::string::npos) return text + ",00";
    // Pads the decimals to two digits. The min keeps the padding count from going below zero if
    // the text already has more than two decimals.
    text.append(2 - std::min<std::size_t>(2, text.size() - comma - 1), '0');
    return text;
}

// Answers true when the order was stored now or had been stored earlier under the same retry key,
// and false when no line is ticked. Every rejection throws a DomainError before anything is
// written.
bool saveOrder(soci::session& sql, std::int32_t carino, std::int32_t delivery, std::int32_t cargoKind,
               const std::string& note, std::int32_t enteredBy, std::int32_t cargoFirm, const std::string& retryKey)
{
    db::WriteTransaction tx(sql, carino);
    customerOf(sql, carino);
    // A repeat of a submission whose answer was lost: its order is stored already.
    if (!retryKey.empty()) {
        long long stored = 0;
        db::forEachRow(sql, "SELECT COUNT(*) FROM orders WHERE carino = :c AND retry_key = :k", {carino, retryKey},
                       [&](const soci::row& row) { stored = db::integer(row, 0); });
        if (stored > 0) return true;
    }
    if (!rowExists(sql, "SELECT COUNT(*) FROM delivery_modes WHERE id = :i", delivery))
        throw DomainError("Teslim şekli bulunamadı: " + std::to_string(delivery));
    if (!rowExists(sql, "SELECT COUNT(*) FROM cargo_kinds WHERE id = :i", cargoKind))
        throw DomainError("Kargo türü bulunamadı: " + std::to_string(cargoKind));
    std::optional<std::int32_t> firm;
    // A cargo firm of 0 means none, and NULL is stored for it. Any other firm must exist and
    // belong to the chosen cargo kind.
    if (cargoFirm != 0) {
        std::optional<long long> kindOfFirm;
        db::forEachRow(sql, "SELECT kind_id FROM cargo_firms WHERE id = :i", {cargoFirm},
                       [&](const soci::row& row) { kindOfFirm = db::integer(row, 0); });
        // When the firm is missing, kindOfFirm stays empty. An empty optional never equals the
        // cargo kind, so an unknown firm is refused the same way as a firm of another kind.
        if (kindOfFirm != cargoKind)
            throw DomainError("Kargo firması bu kargo türünde bulunamadı: " + std::to_string(cargoFirm));
        firm = cargoFirm;
    }
    // An unknown user id gives an empty optional, which is stored as NULL in entered_by.
    const auto user = knownUser(sql, enteredBy);

    std::vector<TickedLine> lines = tickedLines(sql, carino);
    // Nothing ticked means no order. The validations above have already run, so bad choices are
    // still reported.
    if (lines.empty()) return false;

    // Beyond the credit limit: refused here when the dealer says so (nothing is stored and the
    // basket stays); otherwise the client has asked the user first (CariKrediDurumu).
    const DocumentTotals totals = totalsOf(lines);
    const CreditState credit = creditState(sql, carino);
    // When the dealer only warns (refuse false), the order is stored even beyond the limit. When
    // refusing, an empty overLimitText means the total fits and the order goes ahead.
    if (credit.refuse) {
        const std::string over = credit.overLimitText(totals.total());
        if (!over.empty()) throw DomainError(over + " Sipariş gönderilmedi; sepetiniz olduğu gibi duruyor.");
    }

    // Every new order starts with status 0. The retry key is stored as NULL when empty, so only
    // real keys match the repeat lookup above.
    db::execute(sql,
                "INSERT INTO orders (carino, created_at, status, delivery_id, cargo_kind_id, cargo_firm_id,"
                " customer_note, entered_by, retry_key) VALUES (:c, :t, 0, :d, :k, :f, :n, :u, :r)",
                {carino, domain::storedNow(), delivery, cargoKind, db::valueOrNull(firm), note,
                 db::valueOrNull(user), retryKey.empty() ? db::Param(db::Null{}) : db::Param(retryKey)});
    // Must run right after the orders insert, on the same session, to get that insert's id and not
    // the id of a later insert.
    const long long orderId = dialect::lastInsertId(sql);

    for (auto& l : lines) {
        const auto a = domain::lineAmounts(l.qty, l.unit, l.rates, l.vat);
        // balance_qty starts equal to the ordered quantity. The line's computed amounts are stored
        // with it, so the order keeps its prices even if the catalogue or the customer's terms
        // change later.
        db::execute(sql,
                    "INSERT INTO order_lines (order_id, basket_sirano, stokno, qty, balance_qty, unit_price, disc1,"
                    " disc2, disc3, disc4, vat, campaign, net_unit_price, gross, discount, net, vat_amount) VALUES"
                    " (:o, :b, :s, :q, :bq, :p, :d1, :d2, :d3, :d4, :v, :k, :nu, :g, :di, :n, :va)",
                    {orderId, l.sirano, l.stokno, l.qty, l.qty, l.unit, l.rates[0], l.rates[1], l.rates[2],
                     l.rates[3], l.vat, l.campaign, a.netUnit, a.gross, a.discount, a.net, a.vat});
        // Each ordered line leaves the basket in the same transaction; unticked lines stay there.
        db::execute(sql, "DELETE FROM basket WHERE sirano = :n", {l.sirano});
    }
    // Orders of other customers update the same items at the same time on PostgreSQL: every
    // writer takes the item rows in the same order, so two orders never wait for each other
    // in a circle.
    std::sort(lines.begin(), lines.end(), [](const TickedLine& a, const TickedLine& b) { return a.stokno < b.stokno; });
    for (const auto& l : lines)
        db::execute(sql, "UPDATE stock SET customer_ordered = customer_ordered + :q WHERE stokno = :s",
                    {l.qty, l.stokno});
    // Writes the summed totals onto the new orders row before the commit, so the order and its
    // totals appear together.
    totals.store(sql, "orders", orderId);
    tx.commit();
    // Logged only after a successful commit, so a rolled-back attempt leaves no order line in the
    // log.
    logInfo("sipariş " + std::to_string(orderId) + ", cari " + std::to_string(carino) + ": " +
            std::to_string(lines.size()) + " satır, toplam " + moneyText(totals.total()) + " TL" +
            (user ? ", giren kullanıcı #" + std::to_string(*user) : ""));
    return true;
}

// One row: the customer's limit, open balance, ticked basket total, what is left and the
// text of an order of the ticked lines beyond the limit.
protocol::Table creditTable(soci::session& sql, std::int32_t carino)
{
    // Uses the same creditState and ticked-line totals as saveOrder, so the warning the client
    // shows matches the check saveOrder applies.
    const CreditState credit = creditState(sql, carino);
    const double basket = totalsOf(tickedLines(sql, carino)).total();
    protocol::Table t({realColumn("KREDILIMITI"), realColumn("BAKIYE"), realColumn("SEPETTUTARI"),
                       realColumn("KALANKREDI"), textColumn("ASIM", 10), textColumn("UYARI", 500)});
    RowWriter w(t);
    // No limit is sent as NULL, not as 0.
    if (credit.limit) w.real(*credit.limit);
    else w.null();
    w.real(credit.balance).real(basket);
    // The remaining credit is also NULL when creditState gives no figure for this basket total.
    if (const auto left = credit.remaining(basket)) w.real(*left);
    else w.null();
    // ASIM tells the client whether saveOrder would refuse the order (REDDET) or only warn (UYAR).
    // UYARI is empty when the ticked total fits.
    w.text(credit.refuse ? "REDDET" : "UYAR").text(credit.overLimitText(basket));
    return t;
}

std::string overdueWarning(soci::session& sql, std::int32_t carino)
{
    // An unknown customer gets an empty answer here instead of an error, unlike the other methods
    // in this file.
    if (!customerExists(sql, carino)) return {};
    // Debits past their due date not yet covered by the credits.
    std::string today = domain::storedNow().substr(0, 10);
    double overdueDebit = 0, credit = 0;
    sql << "SELECT COALESCE(SUM(CASE WHEN due_on < :d THEN debit ELSE 0 END), 0), COALESCE(SUM(credit), 0)"
           " FROM account_movements WHERE carino = :c",
        soci::into(overdueDebit), soci::into(credit), soci::use(today), soci::use(carino);
    // All credits are set against the overdue debits only. With 1000 overdue and 400 paid, 600 is
    // overdue; when credits cover the overdue debits, the result is zero or less and no warning is
    // given.
    const double overdue = domain::roundMoney(overdueDebit - credit);
    if (overdue <= 0) return {};
    return "Vadesi geçmiş " + domain::formatMoney(overdue) + " TL bakiyeniz bulunmaktadır.";
}

} // namespace

// Refuses quantities that validQuantity rejects, then rounds to thousandths, so 2.34567 becomes
// 2.346.
double checkedQuantity(double qty)
{
    if (!domain::validQuantity(qty))
        throw DomainError("Geçersiz miktar: 0'dan büyük ve en çok " +
                          std::to_string(static_cast<long long>(domain::kMaxQuantity)) + " olmalı.");
    // Thousandths are the finest unit any item is sold in.
    return std::round(qty * 1000) / 1000;
}

// Turns a client-sent user id into the value stored as entered_by. An id with no user row, such as
// 0, gives an empty optional, and NULL is stored.
std::optional<std::int32_t> knownUser(soci::session& sql, std::int32_t id)
{
    long long n = 0;
    db::forEachRow(sql, "SELECT COUNT(*) FROM users WHERE id = :id", {id},
                   [&](const soci::row& row) { n = db::integer(row, 0); });
    if (n == 0) return std::nullopt;
    return id;
}

// The client never adds an item twice, and two lines of one item would be ordered twice: an
// item already in the basket gets the quantity added to its line.
BasketAdder::BasketAdder(soci::session& sql, const CustomerTerms& customer, std::optional<std::int32_t> enteredBy)
    : sql_(sql), customer_(customer), enteredBy_(enteredBy), now_(domain::storedNow())
{
}

// Prices from the catalogue only for a new line. An inactive or missing item throws before the
// basket is touched.
void BasketAdder::add(std::int32_t stokno, double qty, std::optional<double> typedPrice)
{
    bool found = false;
    double listPrice = 0, campaignPrice = 0, vat = 0;
    bool campaign = false;
    db::forEachRow(sql_,
                   "SELECT list_price, campaign_price, vat, is_campaign FROM stock WHERE stokno = :n AND active = 1",
                   {stokno}, [&](const soci::row& row) {
                       found = true;
                       listPrice = db::real(row, 0);
                       campaignPrice = db::real(row, 1);
                       vat = db::real(row, 2);
                       campaign = db::integer(row, 3) != 0;
                   });
    if (!found) throw DomainError("Stok bulunamadı: " + std::to_string(stokno));
    std::optional<long long> existing;
    double existingQty = 0;
    // If the basket somehow holds several lines of the item, the oldest (lowest sirano) one is
    // used.
    db::forEachRow(sql_, "SELECT sirano, qty FROM basket WHERE carino = :c AND stokno = :s ORDER BY sirano LIMIT 1",
                   {customer_.carino, stokno}, [&](const soci::row& row) {
                       existing = db::integer(row, 0);
                       existingQty = db::real(row, 1);
                   });
    // Merging keeps the line's discounts, VAT, tick and entry time. Only the quantity grows, and
    // the new total is checked again, so a sum beyond the maximum throws.
    if (existing) {
        db::execute(sql_,
                    "UPDATE basket SET qty = :q, unit_price = COALESCE(:p, unit_price),"
                    " entered_by = COALESCE(:u, entered_by) WHERE sirano = :n",
                    {checkedQuantity(existingQty + qty), db::valueOrNull(typedPrice), db::valueOrNull(enteredBy_),
                     *existing});
        return;
    }
    // The customer's discount terms and the item's campaign price decide the unit price and rates.
    const auto price = domain::priceItem(listPrice, campaignPrice, campaign, vat, customer_.rates);
    // A new line starts ticked (sec = 1), so it goes into the next order unless the client unticks
    // it. Its entry time is taken once when the adder is built.
    db::execute(sql_,
                "INSERT INTO basket (carino, stokno, qty, unit_price, disc1, disc2, disc3, disc4, vat, campaign, sec,"
                " entered_by, entered_at) VALUES (:c, :s, :q, :p, :d1, :d2, :d3, :d4, :v, :k, 1, :u, :t)",
                {customer_.carino, stokno, qty, typedPrice.value_or(price.unitPrice), price.rates[0], price.rates[1],
                 price.rates[2], price.rates[3], vat, price.campaign, db::valueOrNull(enteredBy_), now_});
}

void registerBasketMethods(MethodRegistry& registry)
{
    registry.add("SepetVer2", [](CallContext& call, std::vector<Value>& params) {
        auto& sql = call.db();
        // The customer number is params[0]; an unknown customer throws before the basket query
        // runs.
        return call.reply(protocol::DataPacket{basketTable(sql, customerOf(sql, params.at(0).asInt32()))});
    });

    // The VAT and discounts the client sends are not trusted: the line is priced from the
    // catalogue and the customer's terms. Only a sales representative's price is taken.
    registry.add("SepetEkle2", [](CallContext& call, std::vector<Value>& params) {
        const auto carino = params.at(1).asInt32();
        const auto stokno = params.at(2).asInt32();
        // The quantity is checked and rounded before any database work. Params 1, 2, 5, 7 and 9
        // are read by position, and the other positions are ignored.
        const double qty = checkedQuantity(params.at(5).asDouble());
        const double price = params.at(7).asDouble();
        const auto enteredBy = params.at(9).asInt32();
        return call.reply(addToBasket(call.db(), carino, stokno, qty, price, enteredBy));
    });

    registry.add("SepetGuncelle2", [](CallContext& call, std::vector<Value>& params) {
        const auto carino = params.at(1).asInt32();
        // The line number is params[10], after the same fields SepetEkle2 reads.
        const double qty = checkedQuantity(params.at(5).asDouble());
        const double price = params.at(7).asDouble();
        const auto enteredBy = params.at(9).asInt32();
        const auto sirano = params.at(10).asInt32();
        return call.reply(changeBasketLine(call.db(), carino, sirano, qty, price, enteredBy));
    });

    registry.add("SepetSecimGuncelle", [](CallContext& call, std::vector<Value>& params) {
        const auto sirano = params.at(0).asInt32();
        // Any nonzero value ticks the line; 0 unticks it.
        const int secim = params.at(1).asInt32() != 0 ? 1 : 0;
        db::execute(call.db(), "UPDATE basket SET sec = :s WHERE sirano = :n", {secim, sirano});
        return call.reply();
    });

    // Answers the number of lines removed (0 for a line of another customer or none).
    registry.add("SepetSatirSil", [](CallContext& call, std::vector<Value>& params) {
        // The customer comes from the session record in params[0], not from a client field, so
        // only that customer's lines can match.
        const auto session = sessionRecord(params.at(0));
        const auto sirano = params.at(1).asInt32();
        const auto removed = static_cast<std::int32_t>(
            db::execute(call.db(), "DELETE FROM basket WHERE sirano = :n AND carino = :c", {sirano, session.FCARINO}));
        return call.reply(removed);
    });

    registry.add("SepetHepsiniSil", [](CallContext& call, std::vector<Value>& params) {
        const auto session = sessionRecord(params.at(0));
        const auto removed =
            static_cast<std::int32_t>(db::execute(call.db(), "DELETE FROM basket WHERE carino = :c", {session.FCARINO}));
        return call.reply(removed);
    });

    registry.add("TeslimVer", [](CallContext& call, std::vector<Value>&) {
        return call.reply(idNameTable(call.db(), "delivery_modes"));
    });
    registry.add("KargoVer", [](CallContext& call, std::vector<Value>&) {
        return call.reply(idNameTable(call.db(), "cargo_kinds"));
    });
    registry.add("KargolarVer", [](CallContext& call, std::vector<Value>& params) {
        const auto kind = params.at(0).asInt32();
        // Lists only the firms of the given cargo kind, in sort then id order, each with its
        // warning text for the client to show.
        return call.reply(tableOf(
            {intColumn("SIRANO"), Column{"ADI", FieldType::String, 50}, textColumn("UYARI", 500),
             intColumn("KARGOCINSI")},
            (call.db().prepare << "SELECT id, name, warning, kind_id FROM cargo_firms WHERE kind_id = :k"
                                  " ORDER BY sort, id",
             soci::use(kind)),
            [](RowWriter& w, const soci::row& row) {
                w.integer(db::integer(row, 0)).text(db::text(row, 1)).text(db::text(row, 2));
                w.integer(db::integer(row, 3));
            }));
    });

    registry.add("SiparisKaydet", [](CallContext& call, std::vector<Value>& params) {
        const auto carino = params.at(1).asInt32();
        const auto delivery = params.at(2).asInt32();
        const auto cargoKind = params.at(3).asInt32();
        // Longer notes are bounded to kMaxNote before saving.
        const std::string note = boundedText(params.at(4), kMaxNote);
        const auto enteredBy = params.at(5).asInt32();
        const auto cargoFirm = params.at(6).asInt32();
        // The call's retry key lets a resent submission find its stored order instead of failing
        // on an emptied basket.
        return call.reply(
            saveOrder(call.db(), carino, delivery, cargoKind, note, enteredBy, cargoFirm, call.retryKey()));
    });

    registry.add("CariKrediDurumu", [](CallContext& call, std::vector<Value>& params) {
        // Answers the credit table for the customer number in params[0].
        return call.reply(creditTable(call.db(), params.at(0).asInt32()));
    });

    registry.add("CariVadeGunGecmismiBul", [](CallContext& call, std::vector<Value>& params) {
        // Answers the overdue warning text, which is empty when nothing is overdue or the customer
        // is unknown.
        return call.reply(overdueWarning(call.db(), params.at(0).asInt32()));
    });
}

} // namespace durnak::server
