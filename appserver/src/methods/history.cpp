// Orders and account history: previous orders and their lines, outstanding balances and
// their changes, the account statement with invoice and collection detail, and all orders
// of one item.

#include <cmath>

#include "dispatch/method_registry.hpp"
#include "domain/dates.hpp"
#include "domain/documents.hpp"
#include "domain/order_status.hpp"
#include "durnak/protocol/marshal.hpp"
#include "methods/domain_support.hpp"
#include "methods/methods.hpp"
#include "pdf/documents.hpp"

namespace durnak::server {
namespace {

using protocol::Column;
using protocol::FieldType;
using protocol::Value;

// --- previous orders ------------------------------------------------------------------

protocol::Table previousOrders(soci::session& sql, std::int32_t carino)
{
    // Lists every order of the customer, newest first, with ties on the creation time broken by
    // the higher order id; the LEFT JOINs with COALESCE keep orders that have no cargo kind,
    // delivery mode, cargo firm or entering user, giving them empty names and an entered-by of 0
    // instead of dropping the order.
    return tableOf(
        {intColumn("CARINO"), intColumn("IDNO"), Column{"TARIH", FieldType::DateTime}, textColumn("KUR", 5),
         realColumn("KURTL"), intColumn("VERENIDNO"), textColumn("KARGO", 50), textColumn("TESLIM", 50),
         textColumn("VEREN", 50), textColumn("CARIKOD", 30), textColumn("CARIADI", 100), realColumn("VERGI"),
         realColumn("NETTUTAR"), realColumn("TUTAR"), textColumn("DURUM", 30), textColumn("KARGOADI", 50),
         textColumn("VERENINNOTU", 4000), textColumn("ALANNOTU", 4000)},
        sql,
        "SELECT o.carino, o.id, o.created_at, COALESCE(o.entered_by, 0), COALESCE(k.name, ''),"
        " COALESCE(d.name, ''), COALESCE(u.username, ''), c.code, c.name, o.vat_amount, o.net,"
        " o.total, o.status, COALESCE(f.name, ''), o.customer_note, o.dealer_note"
        " FROM orders o JOIN customers c ON c.carino = o.carino"
        " LEFT JOIN cargo_kinds k ON k.id = o.cargo_kind_id"
        " LEFT JOIN delivery_modes d ON d.id = o.delivery_id"
        " LEFT JOIN cargo_firms f ON f.id = o.cargo_firm_id"
        " LEFT JOIN users u ON u.id = o.entered_by"
        " WHERE o.carino = :c ORDER BY o.created_at DESC, o.id DESC",
        {carino},
        [](RowWriter& w, const soci::row& r) {
            using namespace db;
            // Orders carry no currency of their own, so KUR is always "TL" and KURTL is always 1;
            // TARIH is the full stored timestamp turned into a day number, time of day kept as the
            // fraction.
            w.integer(integer(r, 0)).integer(integer(r, 1)).real(domain::oleFromStored(text(r, 2))).text("TL").real(1);
            w.integer(integer(r, 3));
            // Result columns 4 to 8 are the cargo kind, delivery mode, username, customer code and
            // customer name, in the order of KARGO, TESLIM, VEREN, CARIKOD and CARIADI.
            for (std::size_t i = 4; i <= 8; ++i) w.text(text(r, i));
            w.real(real(r, 9)).real(real(r, 10)).real(real(r, 11));
            // DURUM is sent as the status name, not the stored status number.
            w.text(domain::orderStatusName(integer(r, 12))).text(text(r, 13));
            w.text(text(r, 14)).text(text(r, 15));
        });
}

// Order lines as the detail, balance and item-history windows show them.
std::vector<Column> orderLineColumns()
{
    // The order of these columns is the order in which orderLines writes each row's cells, so
    // adding, removing or moving a column here needs the same change there.
    return {intColumn("SIRANO"),      intColumn("STOKHAR_NO"),   intColumn("IDNO"),          intColumn("SIPARISNO"),
            intColumn("STOKNO"),      intColumn("STOK_STOKNO"),  Column{"VERILISTARIHI", FieldType::DateTime},
            Column{"TARIH", FieldType::Date}, textColumn("SAAT", 8), intColumn("CARINO"),      textColumn("CARIKOD", 30),
            textColumn("CARIADI", 100),   textColumn("BARKOD", 30),      textColumn("STOKADI", 100),     textColumn("ACIKLAMA", 100),
            textColumn("MARKA", 50),      textColumn("MODEL", 50),       textColumn("FINISHKOD", 40),    textColumn("OEMNO", 40),
            textColumn("OEM1", 40),       textColumn("OEM2", 40),        textColumn("OEM3", 40),         textColumn("OEM4", 40),
            textColumn("DIGERADI", 100),  textColumn("DPKOD", 40),       textColumn("PKOD", 40),         textColumn("ANAGRUP", 50),
            textColumn("OZELKOD", 40),    textColumn("URETICIKODU", 40), realColumn("MIKTAR"),         realColumn("TESLIMEDILEN"),
            realColumn("KALAN"),        realColumn("BIRIMFIYAT"),    realColumn("ILKFIYAT"),       realColumn("TUTAR"),
            realColumn("INDIRIMORANI1"), realColumn("INDIRIMORANI2"), realColumn("INDIRIMORANI3"), realColumn("INDIRIMORANI4"),
            textColumn("INDIRIMYAZI", 30), realColumn("INDIRIMTUTAR"), realColumn("NETBIRIMFIYAT"),  realColumn("KDV"),
            realColumn("VERGITUTARI"),  realColumn("NETTUTAR"),      textColumn("KUR", 5),           realColumn("KURTL"),
            textColumn("VEREN", 50),      intColumn("VERENIDNO"),    intColumn("VERENSIRANO"),   intColumn("AKTAR"),
            intColumn("DURUM"),       realColumn("ELDEKI"),        realColumn("ALINANSIPARIS"),  realColumn("VERILENSIPARIS"),
            intColumn("KARGOID"),     intColumn("TESLIMID"),     textColumn("KARGO", 50),        textColumn("TESLIM", 50)};
}

// Every `where` text names both :a and :b, which are bound to `a` and `b`. A filter that needs
// only one value adds ":b = 0" and is called with b = 0, which holds for every row. The text is
// spliced into the SQL, so callers pass only the fixed conditions written in
// registerHistoryMethods.
protocol::Table orderLines(soci::session& sql, const std::string& where, std::int32_t a, std::int32_t b)
{
    // Line amounts are not read from the stored gross or net; each row recomputes them from
    // quantity, unit price, the four discounts and the VAT rate.
    return tableOf(
        orderLineColumns(), sql,
        "SELECT l.id, o.id, l.stokno, o.created_at, o.carino, c.code, c.name, s.barcode, s.name,"
        " s.make, s.model, s.code, s.oem1, s.oem2, s.oem3, s.oem4, s.other_name, s.dpkod, s.pkod,"
        " s.main_group, s.special_code, s.maker_code, l.qty, l.delivered_qty, l.balance_qty,"
        " l.unit_price, l.disc1, l.disc2, l.disc3, l.disc4, l.vat, COALESCE(u.username, ''),"
        " COALESCE(o.entered_by, 0), s.durum, s.remaining, s.customer_ordered, s.supplier_ordered,"
        " COALESCE(o.cargo_kind_id, 0), COALESCE(o.delivery_id, 0), COALESCE(k.name, ''),"
        " COALESCE(d.name, '')"
        " FROM order_lines l JOIN orders o ON o.id = l.order_id"
        " JOIN customers c ON c.carino = o.carino JOIN stock s ON s.stokno = l.stokno"
        " LEFT JOIN users u ON u.id = o.entered_by"
        " LEFT JOIN cargo_kinds k ON k.id = o.cargo_kind_id"
        " LEFT JOIN delivery_modes d ON d.id = o.delivery_id"
        " WHERE " + where + " ORDER BY o.created_at DESC, o.id DESC, l.id",
        {a, b},
        [](RowWriter& w, const soci::row& r) {
            using namespace db;
            // The creation timestamp feeds three cells: the full day number, the whole day alone,
            // and its "hh:mm:ss" text.
            const std::string at = text(r, 3);
            const double when = domain::oleFromStored(at);
            // Reads disc1 to disc4, which sit in result columns 26 to 29.
            const domain::Discounts rates = discounts(r, 26);
            const double qty = real(r, 22), unit = real(r, 25), vat = real(r, 30);
            const auto amounts = domain::lineAmounts(qty, unit, rates, vat);
            // The line id fills SIRANO and STOKHAR_NO, the order id fills IDNO and SIPARISNO, and
            // the stock number fills STOKNO and STOK_STOKNO. STOKADI and ACIKLAMA below both get
            // the stock name.
            w.integer(integer(r, 0)).integer(integer(r, 0)).integer(integer(r, 1)).integer(integer(r, 1));
            // TARIH drops the time of day; for example, a stored time that gives 45000.75 is
            // written as 45000.
            w.integer(integer(r, 2)).integer(integer(r, 2)).real(when).real(std::floor(when));
            w.text(timeOfDay(at)).integer(integer(r, 4)).text(text(r, 5)).text(text(r, 6));
            w.text(text(r, 7)).text(text(r, 8)).text(text(r, 8));
            for (std::size_t i = 9; i <= 12; ++i) w.text(text(r, i));  // make, model, code, OEMNO
            // Starting again at 12 puts s.oem1 in both OEMNO and OEM1; columns 13 to 21 then fill
            // OEM2 through URETICIKODU.
            for (std::size_t i = 12; i <= 21; ++i) w.text(text(r, i));
            // BIRIMFIYAT and ILKFIYAT both get the stored unit price.
            w.real(qty).real(real(r, 23)).real(real(r, 24)).real(unit).real(unit).real(amounts.gross);
            w.real(rates[0]).real(rates[1]).real(rates[2]).real(rates[3]).text(domain::discountText(rates));
            w.real(amounts.discount).real(amounts.netUnit).real(vat).real(amounts.vat).real(amounts.net);
            // VERENSIRANO repeats the line id, and AKTAR is always 0.
            w.text("TL").real(1).text(text(r, 31)).integer(integer(r, 32)).integer(integer(r, 0)).integer(0);
            w.integer(integer(r, 33)).real(real(r, 34)).real(real(r, 35)).real(real(r, 36));
            w.integer(integer(r, 37)).integer(integer(r, 38)).text(text(r, 39)).text(text(r, 40));
        });
}

// Only the order id is used to find the order; with no matching order, `readFirst` never calls the
// lambda and every field of the returned record keeps its default value.
protocol::TSiparisDipAyrinti orderFooter(soci::session& sql, std::int32_t orderId)
{
    protocol::TSiparisDipAyrinti f;
    readFirst(
        (sql.prepare << "SELECT o.customer_note, o.status, COALESCE(u.username, ''), COALESCE(fm.name, ''),"
                        " o.dealer_note, COALESCE(d.name, ''), COALESCE(k.name, ''), o.rep_note"
                        " FROM orders o LEFT JOIN users u ON u.id = o.entered_by"
                        " LEFT JOIN cargo_firms fm ON fm.id = o.cargo_firm_id"
                        " LEFT JOIN delivery_modes d ON d.id = o.delivery_id"
                        " LEFT JOIN cargo_kinds k ON k.id = o.cargo_kind_id WHERE o.id = :o",
         soci::use(orderId)),
        [&f](const soci::row& r) {
            using namespace db;
            f.FSizinMesaj = text(r, 0);
            f.FDurumu = domain::orderStatusName(integer(r, 1));
            f.FVeren = text(r, 2);
            f.FKargo = text(r, 3);
            f.FBizimMesaj = text(r, 4);
            f.FTeslimCinsi = text(r, 5);
            f.FKargoCinsi = text(r, 6);
            f.FSaticiNotu = text(r, 7);
        });
    return f;
}

// --- balances -------------------------------------------------------------------------

struct BalanceLine {
    // The line's own id and its order's id, so the order totals can be recomputed after a change.
    long long id = 0, orderId = 0;
    // The ordered and the delivered quantity; their difference is what can still be delivered.
    double qty = 0, delivered = 0;
};

// The open order line a balance call names, of the session's customer; DomainError otherwise.
BalanceLine balanceLine(soci::session& sql, std::int32_t carino, std::int32_t lineId)
{
    // Joining to orders and filtering on carino means a line of another customer's order is
    // reported as not found, just like a missing id.
    BalanceLine l;
    sql << "SELECT l.id, l.order_id, l.qty, l.delivered_qty FROM order_lines l JOIN orders o ON o.id = l.order_id"
           " WHERE l.id = :l AND o.carino = :c",
        soci::into(l.id), soci::into(l.orderId), soci::into(l.qty), soci::into(l.delivered), soci::use(lineId),
        soci::use(carino);
    // The error text names the requested line id.
    if (!sql.got_data()) throw DomainError("Sipariş satırı bulunamadı: " + std::to_string(lineId));
    return l;
}

// Rebuilds the order's header totals by adding up every line's stored gross, discount, net and VAT
// amount, in line-id order; it must run after the lines themselves are updated, or the stale line
// values would be summed.
void recomputeOrderTotals(soci::session& sql, long long orderId)
{
    DocumentTotals totals;
    soci::rowset<soci::row> rows =
        (sql.prepare << "SELECT gross, discount, net, vat_amount FROM order_lines WHERE order_id = :o ORDER BY id",
         soci::use(orderId));
    for (const auto& r : rows) totals.add(db::real(r, 0), db::real(r, 1), db::real(r, 2), db::real(r, 3));
    totals.store(sql, "orders", orderId);
}

std::int32_t setBalance(soci::session& sql, std::int32_t carino, std::int32_t lineId, std::optional<double> balance)
{
    // The line check and the update run in one write transaction that is committed only at the
    // end, so a thrown DomainError leaves the commit undone.
    db::WriteTransaction tx(sql);
    const auto line = balanceLine(sql, carino, lineId);
    // For example, with 10 ordered and 4 delivered, the open quantity is 6 and any balance from 0
    // to 6 is accepted.
    const double open = line.qty - line.delivered;
    double value = 0;
    // With no balance given (BakiyeDuzenle), `value` stays 0, which closes the line's balance.
    if (balance) {
        // The 1e-9 margin lets a value such as 6.0000000001 through, so that floating-point noise
        // does not reject a balance equal to the open quantity; NaN and infinities are rejected by
        // the isfinite check.
        if (!std::isfinite(*balance) || *balance < 0 || *balance > open + 1e-9)
            throw DomainError("Geçersiz bakiye: 0 ile " + domain::formatMoney(open) + " arasında olmalı.");
        // Keeps three decimals; for example, 2.34567 becomes round(2345.67) / 1000 = 2.346.
        value = std::round(*balance * 1000) / 1000;
    }
    sql << "UPDATE order_lines SET balance_qty = :b WHERE id = :l", soci::use(value), soci::use(line.id);
    tx.commit();
    // Success is always answered with 1; failures arrive as exceptions instead.
    return 1;
}

std::int32_t changeLinePrice(soci::session& sql, std::int32_t carino, std::int32_t lineId, double price, double rate)
{
    // Prices are checked before the transaction opens, so a bad price or rate never touches the
    // database.
    if (!std::isfinite(price) || price < 0 || price > 1e9) throw DomainError("Geçersiz fiyat.");
    // Only the first discount is taken from the call; it is checked on its own, with the other
    // three set to zero, because disc2 to disc4 are kept as stored on the line.
    if (!domain::validDiscounts({rate, 0, 0, 0})) throw DomainError("Geçersiz iskonto: 0 ile 100 arasında olmalı.");
    db::WriteTransaction tx(sql);
    const auto line = balanceLine(sql, carino, lineId);
    // The line's VAT rate and its other three discounts are read back so the amounts can be
    // recomputed with only the price and first discount changed.
    double vat = 0, d2 = 0, d3 = 0, d4 = 0;
    sql << "SELECT vat, disc2, disc3, disc4 FROM order_lines WHERE id = :l", soci::into(vat), soci::into(d2),
        soci::into(d3), soci::into(d4), soci::use(line.id);
    const double unit = domain::roundMoney(price);
    // Amounts use the full ordered quantity, not the open balance.
    const auto a = domain::lineAmounts(line.qty, unit, {rate, d2, d3, d4}, vat);
    sql << "UPDATE order_lines SET unit_price = :p, disc1 = :d, net_unit_price = :nu, gross = :g, discount = :di,"
           " net = :n, vat_amount = :v WHERE id = :l",
        soci::use(unit), soci::use(rate), soci::use(a.netUnit), soci::use(a.gross), soci::use(a.discount),
        soci::use(a.net), soci::use(a.vat), soci::use(line.id);
    // The order header's totals depend on the line just written, so this runs after the UPDATE and
    // inside the same transaction.
    recomputeOrderTotals(sql, line.orderId);
    tx.commit();
    return 1;
}

// --- statement ------------------------------------------------------------------------

const char* movementName(std::int64_t kind)
{
    // Kinds 2 and 4 share a name; any kind other than 1 to 4 gets an empty name.
    switch (kind) {
    case 1: return "Satış Faturası";
    case 2: return "Tahsilat";
    case 3: return "Tediye";
    case 4: return "Tahsilat";  // card payment through the virtual POS
    default: return "";
    }
}

// Builds the account statement, a running balance over all of the customer's movements in date
// order, ties broken by id.
protocol::Table statement(soci::session& sql, std::int32_t carino)
{
    // Lives outside the fill lambda and is captured by reference, so each row sees the total left
    // by the rows before it; `tableOf` runs the lambda on every row before it returns, so the
    // reference never outlives the variable.
    double balance = 0;
    return tableOf(
        {Column{"TARIH", FieldType::Date}, textColumn("TURADI", 30), textColumn("EVRAK", 30), realColumn("BORC"),
         realColumn("ALACAK"), textColumn("KUR", 5), realColumn("BAKIYE"), textColumn("D", 2), intColumn("IDNO"),
         intColumn("CARINO"), textColumn("ACIKLAMA", 200), Column{"VADE", FieldType::Date}},
        sql,
        "SELECT happened_on, kind, document_no, debit, credit, id, carino, description, due_on"
        " FROM account_movements WHERE carino = :c ORDER BY happened_on, id",
        {carino},
        [&balance](RowWriter& w, const soci::row& r) {
            using namespace db;
            // Debit raises and credit lowers the balance, rounded at each step; for example, a
            // debit of 100 and then a credit of 30 give 100, then 70.
            balance = domain::roundMoney(balance + real(r, 3) - real(r, 4));
            w.real(std::floor(domain::oleFromStored(text(r, 0)))).text(movementName(integer(r, 1))).text(text(r, 2));
            // Column D is "B" while the balance is zero or positive and "A" once it goes negative.
            w.real(real(r, 3)).real(real(r, 4)).text("TL").real(balance).text(balance >= 0 ? "B" : "A");
            w.integer(integer(r, 5)).integer(integer(r, 6)).text(text(r, 7));
            w.real(std::floor(domain::oleFromStored(text(r, 8))));
        });
}

// Whole days from one stored day to another.
int daysBetween(const std::string& from, const std::string& to)
{
    // Both days are floored before subtracting, so the time of day does not count; for example,
    // 45000.75 to 45030.2 gives 45030 - 45000 = 30.
    return static_cast<int>(std::lround(std::floor(domain::oleFromStored(to)) - std::floor(domain::oleFromStored(from))));
}

// Lines of the invoice behind a movement. The movement must belong to `carino`, or the result is
// empty. Stock details fall back to empty text and the unit to "ADET" when a line has no matching
// stock item.
protocol::Table invoiceLines(soci::session& sql, std::int32_t carino, std::int32_t movementId)
{
    return tableOf(
        {intColumn("STOKHAR_NO"), intColumn("STOKHAR_CARINO"), intColumn("STOK_STOKNO"), textColumn("FINISHKOD", 40),
         textColumn("STOKADI", 100), textColumn("OEMNO", 40), textColumn("BARKOD", 30), textColumn("MARKA", 50),
         textColumn("MODEL", 50), textColumn("BIRIM", 10), textColumn("ANAGRUP", 50), textColumn("OZELKOD", 40),
         realColumn("STOKHAR_MIKTAR"), realColumn("STOKHAR_TLBIRIMFIYATI"), realColumn("STOKHAR_INDIRIM1"),
         realColumn("STOKHAR_INDIRIM2"), realColumn("STOKHAR_TOPLAMINDIRIM"), realColumn("STOKHAR_TOPLAMMASRAF"),
         realColumn("STOKHAR_NETTLBIRIMFIYATI"), realColumn("KDV"), realColumn("STOKHAR_TLVERGI"),
         realColumn("STOKHAR_NETTLTUTAR"), realColumn("STOKHAR_TLTUTAR"), textColumn("SATIRACIKLMASI", 200),
         Column{"STOKHAR_HAREKETTARIHI", FieldType::Date}, textColumn("STOKHAR_SAAT", 8),
         textColumn("STOKHAR_HAREKETTIPI2", 30), textColumn("SATICIADI", 50), textColumn("EVRAKNO", 30),
         intColumn("STOKHAR_VADE"), textColumn("IRSALIYEEVRAKNO", 30), Column{"STOKHAR_IRSTARIHI", FieldType::Date},
         textColumn("IRSALIYETIP2", 30), textColumn("SIPARISEVRAKNO", 30), Column{"SIPARISTARIHI", FieldType::Date}},
        (sql.prepare << "SELECT il.id, i.carino, COALESCE(il.stokno, 0), il.code, il.name, COALESCE(s.oem1, ''),"
                        " COALESCE(s.barcode, ''), COALESCE(s.make, ''), COALESCE(s.model, ''),"
                        " COALESCE(s.unit, 'ADET'), COALESCE(s.main_group, ''), COALESCE(s.special_code, ''),"
                        " il.qty, il.unit_price, il.discount_rate, il.disc2, il.expense, il.vat, il.vat_amount,"
                        " il.net, il.note, i.issued_on, COALESCE(r.name, ''), i.number, i.due_on, i.dispatch_no,"
                        " i.dispatch_on, i.dispatch_kind, COALESCE(o.id, 0), COALESCE(o.created_at, '')"
                        " FROM account_movements m JOIN invoices i ON i.id = m.invoice_id"
                        " JOIN invoice_lines il ON il.invoice_id = i.id"
                        " JOIN customers c ON c.carino = i.carino LEFT JOIN sales_reps r ON r.id = c.rep_id"
                        " LEFT JOIN stock s ON s.stokno = il.stokno LEFT JOIN orders o ON o.id = i.order_id"
                        " WHERE m.id = :m AND m.carino = :c ORDER BY il.id",
         soci::use(movementId), soci::use(carino)),
        [](RowWriter& w, const soci::row& r) {
            using namespace db;
            // Invoice lines store only two discount rates, so the last two rates are zero.
            const double qty = real(r, 12), unit = real(r, 13), expense = real(r, 16);
            const domain::Discounts rates{real(r, 14), real(r, 15), 0, 0};
            // Gross is recomputed from quantity and unit price, but net is taken as stored.
            const double gross = domain::roundMoney(qty * unit), net = real(r, 19);
            // Writes a day cell for result column `i`: null when the stored text is empty (for
            // example, no dispatch or no linked order), otherwise the whole day number.
            auto day = [&](std::size_t i) {
                const std::string stored = text(r, i);
                if (stored.empty())
                    w.null();
                else
                    w.real(std::floor(domain::oleFromStored(stored)));
            };
            // The line id, the invoice's carino, and the stock number, or 0 for a line with no
            // stock item.
            w.integer(integer(r, 0)).integer(integer(r, 1)).integer(integer(r, 2));
            // Result columns 3 to 11 fill FINISHKOD through OZELKOD: code, name, OEM number,
            // barcode, make, model, unit, main group and special code.
            for (std::size_t i = 3; i <= 11; ++i) w.text(text(r, i));
            w.real(qty).real(unit).real(rates[0]).real(rates[1]);
            // The discount is what the line lost against its gross; expenses come on top.
            w.real(domain::roundMoney(gross + expense - net)).real(expense);
            // The net unit price is recomputed from the unit price and the two rates; result
            // columns 17 and 18 are the stored VAT rate and VAT amount.
            w.real(domain::cascadedNet(unit, rates)).real(real(r, 17)).real(real(r, 18)).real(net).real(gross);
            w.text(text(r, 20));
            day(21);
            // The hour of the issue timestamp; the movement type is always "Satış Faturası", since
            // only invoice movements join an invoice.
            w.text(timeOfDay(text(r, 21))).text("Satış Faturası").text(text(r, 22)).text(text(r, 23));
            // STOKHAR_VADE is the payment term in whole days, from the issue day to the due day.
            w.integer(daysBetween(text(r, 21), text(r, 24)));
            w.text(text(r, 25));
            day(26);
            w.text(text(r, 27));
            const auto order = integer(r, 28);
            // Without a linked order the COALESCE gives 0, and the order number cell is left
            // empty.
            w.text(order > 0 ? std::to_string(order) : std::string());
            day(29);
        });
}

// The invoice totals for a movement: one row when the movement has an invoice, an empty table
// otherwise.
protocol::Table invoiceTotals(soci::session& sql, std::int32_t movementId)
{
    return tableOf({realColumn("TOPLAM"), realColumn("TOPLAMINDIRIM"), realColumn("MATRAH"), realColumn("KDVDAHIL"),
                    realColumn("KDVTUTAR")},
                   (sql.prepare << "SELECT i.gross, i.discount, i.net, i.total, i.vat_amount FROM account_movements m"
                                   " JOIN invoices i ON i.id = m.invoice_id WHERE m.id = :m",
                    soci::use(movementId)),
                   [](RowWriter& w, const soci::row& r) {
                       for (std::size_t i = 0; i <= 4; ++i) w.real(db::real(r, i));
                   });
}

// Only collection, payment and card-payment movements (kinds 2, 3, 4) give rows; any other kind
// gives an empty table. A movement with several collection rows gives one result row each, in
// collection-id order.
protocol::Table collectionRows(soci::session& sql, std::int32_t movementId)
{
    return tableOf(
        {Column{"Tarih", FieldType::Date}, textColumn("Türü", 30), textColumn("Cins", 30), textColumn("EvrakNo", 30),
         Column{"Vade", FieldType::Date}, realColumn("Tutar"), textColumn("Kur", 5), realColumn("KurTL"),
         textColumn("Açıklama", 200), realColumn("Döviz Tutar"), textColumn("Ref", 30), textColumn("Saat", 8),
         textColumn("Banka", 50), textColumn("Kart", 30)},
        // A collection or payment without rows of its own (entered before they were kept, or
        // by another program) still shows the movement itself.
        (sql.prepare << "SELECT m.happened_on, m.kind, COALESCE(c.method, ''), m.document_no,"
                        " COALESCE(NULLIF(c.due_on, ''), m.due_on), COALESCE(c.amount, m.debit + m.credit),"
                        " m.description, COALESCE(c.id, 0), COALESCE(c.bank, ''), COALESCE(c.card_mask, '')"
                        " FROM account_movements m LEFT JOIN collections c ON c.movement_id = m.id"
                        " WHERE m.id = :m AND m.kind IN (2, 3, 4) ORDER BY c.id",
         soci::use(movementId)),
        [](RowWriter& w, const soci::row& r) {
            using namespace db;
            // The movement's time is used for both the day and the SAAT text; the due day prefers
            // the collection's own due day unless it is empty or absent, then the movement's.
            const std::string at = text(r, 0);
            // The collection id, which becomes the Ref text; it is 0, and Ref is empty, when the
            // movement has no collection rows.
            const auto ref = integer(r, 7);
            w.real(std::floor(domain::oleFromStored(at))).text(movementName(integer(r, 1))).text(text(r, 2));
            w.text(text(r, 3)).real(std::floor(domain::oleFromStored(text(r, 4)))).real(real(r, 5)).text("TL").real(1);
            // With KurTL fixed at 1, Tutar and Döviz Tutar get the same amount.
            w.text(text(r, 6)).real(real(r, 5)).text(ref > 0 ? std::to_string(ref) : std::string());
            w.text(timeOfDay(at)).text(text(r, 8)).text(text(r, 9));
        });
}

std::string receiptPdf(soci::session& sql, std::int32_t receiptId)
{
    return pdf::renderPosReceipt(sql, receiptId);
}

} // namespace

// Each lambda reads its call's parameters by position; `params.at` throws if the client sent too
// few.
void registerHistoryMethods(MethodRegistry& registry)
{
    // Parameter 0 is the customer number.
    registry.add("OncekiSiparisler", [](CallContext& call, std::vector<Value>& params) {
        return call.reply(previousOrders(call.db(), params.at(0).asInt32()));
    });
    registry.add("SiparisAyrintisi2", [](CallContext& call, std::vector<Value>& params) {
        return call.reply(
            orderLines(call.db(), "o.carino = :a AND o.id = :b", params.at(0).asInt32(), params.at(1).asInt32()));
    });
    // The client sends 0 as carino: the order number alone names the order.
    registry.add("SiparisAytintisiDip", [](CallContext& call, std::vector<Value>& params) {
        // Parameter 1 is the order number; parameter 0 is not read.
        return call.reply(protocol::toValue(orderFooter(call.db(), params.at(1).asInt32())));
    });
    // Stock number 0 asks for every line of the customer.
    registry.add("TumSiparislerVer", [](CallContext& call, std::vector<Value>& params) {
        // A non-zero stock number limits the lines to that item; zero uses the ":b = 0" form,
        // which matches every line of the customer.
        const std::int32_t stokno = params.at(1).asInt32();
        return call.reply(orderLines(call.db(), stokno == 0 ? "o.carino = :a AND :b = 0" : "o.carino = :a AND l.stokno = :b",
                                     params.at(0).asInt32(), stokno));
    });

    registry.add("BakiyelerVer2", [](CallContext& call, std::vector<Value>& params) {
        // Only lines with a positive open balance; b is 0, so ":b = 0" always holds.
        return call.reply(orderLines(call.db(), "o.carino = :a AND l.balance_qty > 0 AND :b = 0",
                                     params.at(0).asInt32(), 0));
    });
    // Closes the line's balance.
    registry.add("BakiyeDuzenle", [](CallContext& call, std::vector<Value>& params) {
        // The customer comes from the session record in parameter 0, not from a call parameter, so
        // balanceLine only finds lines of that customer's orders.
        const auto session = sessionRecord(params.at(0));
        return call.reply(setBalance(call.db(), session.FCARINO, params.at(3).asInt32(), std::nullopt));
    });
    // The balance becomes the new quantity (Bakiye), at most what is still to be delivered.
    registry.add("BakiyeDegistir", [](CallContext& call, std::vector<Value>& params) {
        const auto session = sessionRecord(params.at(0));
        // Parameter 3 is the line id, and parameter 5 is the new balance, which is checked against
        // what is still to deliver.
        return call.reply(setBalance(call.db(), session.FCARINO, params.at(3).asInt32(), params.at(5).asDouble()));
    });
    registry.add("BakiyeFiyatDegistir", [](CallContext& call, std::vector<Value>& params) {
        const auto session = sessionRecord(params.at(0));
        // Parameter 7 is the new unit price, and parameter 8 is the first discount rate.
        return call.reply(changeLinePrice(call.db(), session.FCARINO, params.at(3).asInt32(), params.at(7).asDouble(),
                                          params.at(8).asDouble()));
    });

    // Parameter 0 is the customer number whose statement is built.
    registry.add("CariEkstreVer", [](CallContext& call, std::vector<Value>& params) {
        return call.reply(statement(call.db(), params.at(0).asInt32()));
    });
    registry.add("FaturaGetir", [](CallContext& call, std::vector<Value>& params) {
        // Parameter 0 is the customer, and parameter 1 is the account movement whose invoice lines
        // are wanted.
        return call.reply(invoiceLines(call.db(), params.at(0).asInt32(), params.at(1).asInt32()));
    });
    registry.add("FaturaAltGetir", [](CallContext& call, std::vector<Value>& params) {
        // Unlike FaturaGetir, only the movement id is passed; no customer number is checked here.
        return call.reply(invoiceTotals(call.db(), params.at(0).asInt32()));
    });
    registry.add("Tahsilat", [](CallContext& call, std::vector<Value>& params) {
        return call.reply(collectionRows(call.db(), params.at(0).asInt32()));
    });
    registry.add("SanalposSiranoVer", [](CallContext& call, std::vector<Value>& params) {
        const auto movement = params.at(0).asInt32();
        int receipt = 0;
        // The newest receipt is taken as the one with the highest id; a movement with no receipt
        // answers 0.
        call.db() << "SELECT COALESCE(MAX(id), 0) FROM pos_receipts WHERE movement_id = :m", soci::into(receipt),
            soci::use(movement);
        return call.reply(static_cast<std::int32_t>(receipt));
    });
    registry.add("SAnalPosPdfVer", [](CallContext& call, std::vector<Value>& params) {
        std::string pdf = receiptPdf(call.db(), params.at(0).asInt32());
        const auto length = static_cast<std::int64_t>(pdf.size());
        // The PDF bytes go out as a stream, with parameter 1 set to their length in bytes.
        return call.reply(protocol::Stream{std::move(pdf)}, {{1, Value(length)}});
    });
}

} // namespace durnak::server
