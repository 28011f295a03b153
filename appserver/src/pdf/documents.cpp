/*
 * Builds the console's PDF reports and the virtual-POS receipts from the database. renderReport
 * picks one of three builders by report number and customer. Each builder runs its SOCI queries,
 * turns amounts and dates into display text with formatMoney and formatDate, and passes headings,
 * field lists and tables to a PdfWriter, whose finish() returns the PDF bytes. Dates arrive as OLE
 * day counts and are turned into stored-time text, which the queries compare as strings; the end
 * of a day is therefore that day's date followed by 23:59:59. An unknown customer raises
 * std::invalid_argument, while an unknown receipt gives an empty string.
 */
#include "pdf/documents.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include <soci/soci.h>

#include "domain/dates.hpp"
#include "domain/order_status.hpp"
#include "durnak/protocol/turkish_order.hpp"
#include "pdf/pdf_writer.hpp"
#include "store/rows.hpp"
#include "store/statement_cache.hpp"

namespace durnak::server::pdf {

namespace {

std::string text(const soci::row& r, std::size_t i)
{
    return db::text(r, i);
}

double number(const soci::row& r, std::size_t i)
{
    return db::real(r, i);
}

// Kinds 1 to 4 get their names; any other kind shows an empty cell instead of failing.
const char* movementKind(long long kind)
{
    switch (kind) {
    case 1: return "Fatura";
    case 2: return "Tahsilat";
    case 3: return "Tediye";
    case 4: return "Sanal POS";
    default: return "";
    }
}

// The end of the chosen day, so movements of that day count.
std::string dayEnd(double ole)
{
    // Only the date part of the stored day is kept, and the latest time of day is appended. Every
    // stored time on that day then compares as not later than the result.
    return domain::storedDayOf(ole).substr(0, 10) + " 23:59:59";
}

std::string customerSummary(soci::session& sql, const ReportRequest& request)
{
    // The row is read by position below: 0 to 11 are card text, 12 is the representative name
    // (empty when the customer has none), 13 to 16 are the four discounts and 17 is the payment
    // days.
    soci::row c;
    sql << "SELECT c.code, c.name, c.address1, c.address2, c.district, c.city, c.phone1, c.gsm, c.email,"
           " c.tax_office, c.tax_no, c.contact, COALESCE(r.name, ''), c.disc1, c.disc2, c.disc3, c.disc4,"
           " c.payment_days FROM customers c LEFT JOIN sales_reps r ON r.id = c.rep_id WHERE c.carino = :c",
        soci::into(c), soci::use(request.carino);
    // got_data is false when no customer has this number; the message names the number.
    if (!sql.got_data()) throw std::invalid_argument("Cari bulunamadı: " + std::to_string(request.carino));
    const std::string until = dayEnd(request.tarih1);

    PdfWriter doc("Cari Özeti");
    doc.heading("Cari Özeti — " + text(c, 1));
    doc.paragraph("Tarih: " + formatDate(until));
    // Temsilci falls back to the name the client sent only when the customer has no representative
    // row.
    doc.fields({{"Cari Kod", text(c, 0)},
                {"Cari Adı", text(c, 1)},
                {"Adres", text(c, 2) + " " + text(c, 3)},
                {"İlçe / Şehir", text(c, 4) + " / " + text(c, 5)},
                {"Telefon / Gsm", text(c, 6) + " / " + text(c, 7)},
                {"E-posta", text(c, 8)},
                {"Vergi D. / No", text(c, 9) + " / " + text(c, 10)},
                {"Yetkili", text(c, 11)},
                {"Temsilci", text(c, 12).empty() ? request.saticiadi : text(c, 12)},
                {"İskonto %", formatMoney(number(c, 13)) + " + " + formatMoney(number(c, 14)) + " + " +
                                  formatMoney(number(c, 15)) + " + " + formatMoney(number(c, 16))},
                {"Vade (Gün)", text(c, 17)}});

    // COALESCE gives 0 when the customer has no movements up to the day, so a NULL from SUM never
    // reaches the two doubles.
    double debit = 0, credit = 0;
    sql << "SELECT COALESCE(SUM(debit), 0), COALESCE(SUM(credit), 0) FROM account_movements"
           " WHERE carino = :c AND happened_on <= :d",
        soci::into(debit), soci::into(credit), soci::use(request.carino), soci::use(until);
    // A positive balance means the customer owes, marked (B); a negative one is a credit, marked
    // (A). The field shows the absolute amount: debit 1500 and credit 2000 show as 500,00 TL (A),
    // while the table's total row below keeps the sign, -500,00.
    const double balance = debit - credit;
    doc.fields({{"Toplam Borç", formatMoney(debit) + " TL"},
                {"Toplam Alacak", formatMoney(credit) + " TL"},
                {"Bakiye", formatMoney(balance < 0 ? -balance : balance) + " TL " +
                               (balance > 0 ? "(B)" : balance < 0 ? "(A)" : "")}});

    std::vector<std::vector<std::string>> orders;
    soci::rowset<soci::row> statusRows =
        (sql.prepare << "SELECT status, COUNT(*), COALESCE(SUM(total), 0) FROM orders WHERE carino = :c"
                        " AND created_at <= :d GROUP BY status ORDER BY status",
         soci::use(request.carino), soci::use(until));
    // Status comes back through the real reader and is cast to the whole number orderStatusName
    // takes.
    for (const auto& r : statusRows)
        orders.push_back({domain::orderStatusName(static_cast<long long>(number(r, 0))), text(r, 1), formatMoney(number(r, 2))});
    doc.paragraph("Siparişler", true);
    doc.table({{"Durum", Cell::Text}, {"Adet", Cell::Number}, {"Tutar", Cell::Number}}, orders);

    std::vector<std::vector<std::string>> movements;
    // Each movement adds debit minus credit in date-then-id order. The last row's running value
    // therefore equals the balance above, since both use the same customer and day filter.
    double running = 0;
    soci::rowset<soci::row> rows =
        (sql.prepare << "SELECT happened_on, kind, document_no, description, debit, credit FROM account_movements"
                        " WHERE carino = :c AND happened_on <= :d ORDER BY happened_on, id",
         soci::use(request.carino), soci::use(until));
    for (const auto& r : rows) {
        running += number(r, 4) - number(r, 5);
        movements.push_back({formatDate(text(r, 0)), movementKind(static_cast<long long>(number(r, 1))), text(r, 2),
                             text(r, 3), formatMoney(number(r, 4)), formatMoney(number(r, 5)),
                             formatMoney(running)});
    }
    doc.paragraph("Cari Hareketler", true);
    doc.table({{"Tarih", Cell::Code}, {"Tür", Cell::Text}, {"Evrak No", Cell::Code}, {"Açıklama", Cell::Text},
               {"Borç", Cell::Number}, {"Alacak", Cell::Number}, {"Bakiye", Cell::Number}},
              movements, {"", "", "", "Toplam", formatMoney(debit), formatMoney(credit), formatMoney(balance)});
    return doc.finish();
}

// Whom a list of all receivables covers, as its heading says it.
std::string reachText(soci::session& sql, const CustomerReach& reach)
{
    // Everyone needs no lookup. Any kind other than Everyone and Representative is read as one
    // customer, whose code and name head the list.
    if (reach.kind == CustomerReach::Everyone) return "Tüm temsilciler";
    std::string name;
    if (reach.kind == CustomerReach::Representative) {
        sql << "SELECT name FROM sales_reps WHERE id = :r", soci::into(name), soci::use(reach.who);
        return "Temsilci: " + name;
    }
    std::string code;
    sql << "SELECT code, name FROM customers WHERE carino = :c", soci::into(code), soci::into(name),
        soci::use(reach.who);
    return "Cari: " + code + " " + name;
}

std::string receivableTerms(soci::session& sql, const ReportRequest& request)
{
    // until limits which movements count at all, while day, the date alone, splits them by due
    // date.
    const std::string until = dayEnd(request.tarih1);
    const std::string day = until.substr(0, 10);
    // Open amounts by due date relative to the chosen day: overdue, due within 30, 31-60, later.
    // Stored times compare as text; a due date on the 30th day itself still counts as within 30.
    const double dayOle = domain::oleFromStored(day);
    const std::string in30 = domain::storedDayOf(dayOle + 30), in60 = domain::storedDayOf(dayOle + 60);
    // Four buckets by due date: before day is overdue, day through in30 is 0-30, after in30
    // through in60 is 31-60, and after in60 is 60+. A NULL due_on fails every CASE test and adds
    // only to the last SUM, the total. The binds are named because kCustomerInReach refers to
    // :scope and :who. HAVING drops customers whose net balance is under half a kuruş, which would
    // print as 0,00.
    soci::rowset<soci::row> rows =
        (sql.prepare << std::string(
                            "SELECT c.code, c.name, COALESCE(r.name, ''),"
                            " SUM(CASE WHEN m.due_on < :d1 THEN m.debit - m.credit ELSE 0 END),"
                            " SUM(CASE WHEN m.due_on >= :d2 AND m.due_on <= :d3 THEN m.debit - m.credit ELSE 0 END),"
                            " SUM(CASE WHEN m.due_on > :d4 AND m.due_on <= :d5 THEN m.debit - m.credit ELSE 0 END),"
                            " SUM(CASE WHEN m.due_on > :d6 THEN m.debit - m.credit ELSE 0 END),"
                            " SUM(m.debit - m.credit)"
                            " FROM account_movements m JOIN customers c ON c.carino = m.carino"
                            " LEFT JOIN sales_reps r ON r.id = c.rep_id"
                            " WHERE m.happened_on <= :until AND ") +
                            kCustomerInReach +
                            " GROUP BY c.carino, c.code, c.name, r.name"
                            " HAVING ABS(SUM(m.debit - m.credit)) >= 0.005 ORDER BY c.name",
         soci::use(day, "d1"), soci::use(day, "d2"), soci::use(in30, "d3"), soci::use(in30, "d4"),
         soci::use(in60, "d5"), soci::use(in60, "d6"), soci::use(until, "until"),
         soci::use(request.reach.kind, "scope"), soci::use(request.reach.who, "who"));
    // sums[0] to sums[4] follow the five amount columns, overdue through total, and feed the total
    // row. Because the sort below is stable, the SQL name order decides only among names
    // turkishLess ranks equal.
    std::vector<std::vector<std::string>> table;
    double sums[5] = {};
    for (const auto& r : rows) {
        std::vector<std::string> line = {text(r, 0), text(r, 1), text(r, 2)};
        for (int i = 0; i < 5; ++i) {
            const double v = number(r, static_cast<std::size_t>(3 + i));
            sums[i] += v;
            line.push_back(formatMoney(v));
        }
        table.push_back(std::move(line));
    }
    // Names in the Turkish alphabet, whatever the database's collation.
    std::stable_sort(table.begin(), table.end(),
                     [](const auto& a, const auto& b) { return protocol::turkishLess(a[1], b[1]); });
    PdfWriter doc("Cari Toplu Alacak Vadeleri");
    doc.heading("Cari Toplu Alacak Vadeleri");
    // The heading's reach comes from the server's own records through reachText, not from
    // saticiadi.
    doc.paragraph("Tarih: " + formatDate(day) + "  ·  " + reachText(sql, request.reach));
    doc.table({{"Cari Kod", Cell::Code}, {"Cari Adı", Cell::Text}, {"Temsilci", Cell::Text},
               {"Vadesi Geçen", Cell::Number}, {"0-30 Gün", Cell::Number}, {"31-60 Gün", Cell::Number},
               {"60+ Gün", Cell::Number}, {"Toplam", Cell::Number}},
              table,
              {"", "Toplam (" + std::to_string(table.size()) + " cari)", "", formatMoney(sums[0]),
               formatMoney(sums[1]), formatMoney(sums[2]), formatMoney(sums[3]), formatMoney(sums[4])});
    return doc.finish();
}

std::string purchaseSalesTable(soci::session& sql, const ReportRequest& request)
{
    std::string code, name, rep;
    sql << "SELECT c.code, c.name, COALESCE(r.name, '') FROM customers c LEFT JOIN sales_reps r ON r.id = c.rep_id"
           " WHERE c.carino = :c",
        soci::into(code), soci::into(name), soci::into(rep), soci::use(request.carino);
    if (!sql.got_data()) throw std::invalid_argument("Cari bulunamadı: " + std::to_string(request.carino));
    // A reversed period is swapped rather than rejected, so tarih2 before tarih1 gives the same
    // report.
    double first = request.tarih1, last = request.tarih2;
    if (last < first) std::swap(first, last);
    const std::string from = domain::storedDayOf(first);
    const std::string until = dayEnd(last);

    PdfWriter doc("Cari Alış Satış Tablosu");
    doc.heading("Cari Alış Satış Tablosu (Satıcılı)");
    doc.fields({{"Cari", code + " — " + name},
                {"Temsilci", rep.empty() ? request.saticiadi : rep},
                {"Dönem", formatDate(from) + " – " + formatDate(until)}});

    std::vector<std::vector<std::string>> months;
    double sumSales = 0, sumPaid = 0;
    long long invoiceCount = 0;
    // Months group by the first seven characters of happened_on. Each kind 1 movement counts as
    // one invoice, debit is shown as purchases and credit as payments.
    soci::rowset<soci::row> rows =
        (sql.prepare << "SELECT substr(happened_on, 1, 7), SUM(CASE WHEN kind = 1 THEN 1 ELSE 0 END),"
                        " SUM(debit), SUM(credit) FROM account_movements"
                        " WHERE carino = :c AND happened_on >= :f AND happened_on <= :u"
                        " GROUP BY substr(happened_on, 1, 7) ORDER BY 1",
         soci::use(request.carino), soci::use(from), soci::use(until));
    for (const auto& r : rows) {
        const std::string month = text(r, 0);
        const double sales = number(r, 2), paid = number(r, 3);
        sumSales += sales;
        sumPaid += paid;
        invoiceCount += static_cast<long long>(number(r, 1));
        // A seven-character month key in the form YYYY-MM is shown as MM.YYYY; any other key is
        // shown as stored.
        months.push_back({month.size() == 7 ? month.substr(5, 2) + "." + month.substr(0, 4) : month, text(r, 1),
                          formatMoney(sales), formatMoney(paid), formatMoney(sales - paid)});
    }
    doc.paragraph("Aylara göre", true);
    doc.table({{"Ay", Cell::Code}, {"Fatura Adedi", Cell::Number}, {"Alış (Borç)", Cell::Number},
               {"Ödeme (Alacak)", Cell::Number}, {"Fark", Cell::Number}},
              months,
              {"Toplam", std::to_string(invoiceCount), formatMoney(sumSales), formatMoney(sumPaid),
               formatMoney(sumSales - sumPaid)});

    std::vector<std::vector<std::string>> items;
    double sumQty = 0, sumNet = 0;
    // Items come from invoices and their lines filtered by issued_on rather than by movement
    // dates, grouped by code and name, with the largest net first.
    soci::rowset<soci::row> lines =
        (sql.prepare << "SELECT l.code, l.name, SUM(l.qty), SUM(l.net) FROM invoice_lines l"
                        " JOIN invoices i ON i.id = l.invoice_id"
                        " WHERE i.carino = :c AND i.issued_on >= :f AND i.issued_on <= :u"
                        " GROUP BY l.code, l.name ORDER BY SUM(l.net) DESC",
         soci::use(request.carino), soci::use(from), soci::use(until));
    for (const auto& r : lines) {
        sumQty += number(r, 2);
        sumNet += number(r, 3);
        items.push_back({text(r, 0), text(r, 1), formatMoney(number(r, 2)), formatMoney(number(r, 3))});
    }
    doc.paragraph("Stoklara göre", true);
    doc.table({{"Stok Kodu", Cell::Code}, {"Stok Adı", Cell::Text}, {"Miktar", Cell::Number}, {"Net Tutar", Cell::Number}}, items,
              {"", "Toplam", formatMoney(sumQty), formatMoney(sumNet)});
    return doc.finish();
}

} // namespace

std::string renderReport(soci::session& sql, const ReportRequest& request)
{
    // A customer number of zero or less makes report 6 the receivables list instead of one
    // customer's summary.
    if (request.raporno == 6) return request.carino > 0 ? customerSummary(sql, request) : receivableTerms(sql, request);
    if (request.raporno == 7) return purchaseSalesTable(sql, request);
    throw std::invalid_argument("Bilinmeyen rapor: " + std::to_string(request.raporno));
}

std::string renderPosReceipt(soci::session& sql, std::int32_t sirano)
{
    soci::row r;
    sql << "SELECT p.id, p.card_mask, p.auth_code, p.installments, p.amount, m.happened_on, m.document_no,"
           " m.description, c.code, c.name FROM pos_receipts p JOIN account_movements m ON m.id = p.movement_id"
           " JOIN customers c ON c.carino = m.carino WHERE p.id = :id",
        soci::into(r), soci::use(sirano);
    // An empty string, not an exception, marks an unknown receipt number.
    if (!sql.got_data()) return {};
    PdfWriter doc("Sanal POS Ödeme Dekontu");
    doc.heading("Sanal POS Ödeme Dekontu");
    doc.fields({{"Dekont No", text(r, 0)},
                {"İşlem Tarihi", formatDate(text(r, 5))},
                {"Evrak No", text(r, 6)},
                {"Cari", text(r, 8) + " — " + text(r, 9)},
                {"Kart No", text(r, 1)},
                {"Onay Kodu", text(r, 2)},
                {"Taksit", text(r, 3)},
                {"Tutar", formatMoney(number(r, 4)) + " TL"},
                {"Açıklama", text(r, 7)}});
    doc.space(12);
    doc.paragraph("Bu dekont Durnak Otomotiv B2B sisteminde yapılan kredi kartı ödemesinin bilgisidir.");
    return doc.finish();
}

} // namespace durnak::server::pdf
