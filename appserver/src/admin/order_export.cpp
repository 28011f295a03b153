#include "admin/order_export.hpp"

#include <algorithm>
#include <map>

#include <soci/soci.h>

#include "admin/progress_report.hpp"
#include "api/orders_feed.hpp"
#include "records/record_reader.hpp"
#include "records/record_writer.hpp"

namespace durnak::admin {

namespace {

namespace json = boost::json;
using server::records::Cell;

constexpr int kPage = 500;
constexpr std::string_view kLinePrefix = "line.";

// The value at a dotted path ("customer.code", "discounts.2") of an object; null when absent.
const json::value* at(const json::object& object, std::string_view path)
{
    const json::value* node = nullptr;
    const json::object* current = &object;
    while (!path.empty()) {
        const auto dot = path.find('.');
        const std::string_view part = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        if (current) {
            node = current->if_contains(part);
        } else if (node && node->is_array() && !part.empty() && part[0] >= '1' && part[0] <= '9') {
            const auto index = static_cast<std::size_t>(std::stoul(std::string(part))) - 1;
            node = index < node->as_array().size() ? &node->as_array()[index] : nullptr;
        } else {
            node = nullptr;
        }
        if (!node) return nullptr;
        current = node->is_object() ? &node->as_object() : nullptr;
    }
    return node;
}

Cell cellOf(const json::value* value)
{
    if (!value || value->is_null()) return {};
    if (value->is_string()) return {std::string(value->as_string())};
    if (value->is_bool()) return {value->as_bool() ? "1" : "0"};
    if (value->is_int64()) return {std::to_string(value->as_int64()), true};
    if (value->is_uint64()) return {std::to_string(value->as_uint64()), true};
    if (value->is_double()) return {server::records::numberText(value->as_double()), true};
    return {};
}

} // namespace

const std::vector<std::string>& orderExportColumns()
{
    static const std::vector<std::string> columns = {
        "id", "cursor", "createdAt", "status", "statusName", "customer.carino", "customer.code", "customer.name",
        "customer.city", "customer.taxOffice", "customer.taxNo", "delivery.id", "delivery.name", "cargoKind.id",
        "cargoKind.name", "cargoFirm.id", "cargoFirm.name", "note", "totals.gross", "totals.discount", "totals.net",
        "totals.vat", "totals.total", "line.lineId", "line.stokno", "line.code", "line.name", "line.qty",
        "line.deliveredQty", "line.balanceQty", "line.unitPrice", "line.discounts.1", "line.discounts.2",
        "line.discounts.3", "line.discounts.4", "line.vatRate", "line.campaign", "line.netUnitPrice", "line.gross",
        "line.discount", "line.net", "line.vatAmount",
    };
    return columns;
}

std::uint64_t ordersAfterCount(soci::session& sql, std::int64_t after)
{
    long long count = 0;
    sql << "SELECT COUNT(*) FROM orders WHERE id > :a", soci::into(count), soci::use(after);
    return static_cast<std::uint64_t>(count);
}

const std::string& orderExportHeading(const std::string& column)
{
    static const std::map<std::string, std::string, std::less<>> headings = {
        {"id", "Sipariş No"}, {"cursor", "İmleç"}, {"createdAt", "Tarih"}, {"status", "Durum"},
        {"statusName", "Durum Adı"}, {"customer.carino", "Cari No"}, {"customer.code", "Cari Kodu"},
        {"customer.name", "Cari Adı"}, {"customer.city", "Şehir"}, {"customer.taxOffice", "Vergi Dairesi"},
        {"customer.taxNo", "Vergi No"}, {"delivery.id", "Teslim Şekli No"}, {"delivery.name", "Teslim Şekli"},
        {"cargoKind.id", "Kargo Türü No"}, {"cargoKind.name", "Kargo Türü"}, {"cargoFirm.id", "Kargo Firması No"},
        {"cargoFirm.name", "Kargo Firması"}, {"note", "Not"}, {"totals.gross", "Brüt Toplam"},
        {"totals.discount", "İskonto Toplamı"}, {"totals.net", "Net Toplam"}, {"totals.vat", "KDV Toplamı"},
        {"totals.total", "Genel Toplam"}, {"line.lineId", "Satır No"}, {"line.stokno", "Stok No"},
        {"line.code", "Stok Kodu"}, {"line.name", "Stok Adı"}, {"line.qty", "Miktar"},
        {"line.deliveredQty", "Teslim Edilen"}, {"line.balanceQty", "Kalan"}, {"line.unitPrice", "Birim Fiyat"},
        {"line.discounts.1", "İskonto 1"}, {"line.discounts.2", "İskonto 2"}, {"line.discounts.3", "İskonto 3"},
        {"line.discounts.4", "İskonto 4"}, {"line.vatRate", "KDV Oranı"}, {"line.campaign", "Kampanya"},
        {"line.netUnitPrice", "Net Birim Fiyat"}, {"line.gross", "Satır Brüt"}, {"line.discount", "Satır İskonto"},
        {"line.net", "Satır Net"}, {"line.vatAmount", "Satır KDV"},
    };
    const auto found = headings.find(column);
    return found == headings.end() ? column : found->second;
}

ExportResult exportOrders(soci::session& sql, std::int64_t after, server::records::FileFormat format,
                          std::ostream& out, const std::filesystem::path& file, ProgressReport* progress)
{
    const auto& columns = orderExportColumns();
    std::vector<std::string> headings;
    for (const auto& column : columns) headings.push_back(orderExportHeading(column));
    auto writer = server::records::recordWriter(format, headings, out, file, "Siparişler");
    ExportResult result;
    result.cursor = after;
    for (bool more = true; more;) {
        auto page = server::api::ordersAfter(sql, result.cursor, kPage);
        for (const auto& item : page.orders) {
            const auto& order = item.as_object();
            ++result.orders;
            if (format == server::records::FileFormat::Ndjson) {
                writer->write({}, order);
                ++result.rows;
                continue;
            }
            const json::object noLine;
            const auto& lines = order.at("lines").as_array();
            // An order without lines still gets its row.
            for (std::size_t r = 0; r < std::max<std::size_t>(lines.size(), 1); ++r) {
                const auto& line = lines.empty() ? noLine : lines[r].as_object();
                std::vector<Cell> cells;
                for (const auto& column : columns)
                    cells.push_back(std::string_view(column).starts_with(kLinePrefix)
                                        ? cellOf(at(line, std::string_view(column).substr(kLinePrefix.size())))
                                        : cellOf(at(order, column)));
                writer->write(cells, order);
                ++result.rows;
            }
        }
        result.cursor = page.lastId;
        more = page.hasMore;
        if (progress) progress->update(result.orders, result.orders);
    }
    writer->close();
    return result;
}

} // namespace durnak::admin
