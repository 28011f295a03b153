#include "api/order_progress.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <soci/soci.h>

#include "api/orders_feed.hpp"
#include "domain/order_status.hpp"

namespace durnak::server::api {

namespace {

namespace json = boost::json;

constexpr int kLastStatus = 5;
constexpr double kEpsilon = 1e-9;

double round3(double value) { return std::round(value * 1000) / 1000; }

std::string quantityText(double value)
{
    std::string text = std::to_string(round3(value));
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.')) text.pop_back();
    return text;
}

Refusal refusal(unsigned status, const char* code, std::string message) { return {status, code, std::move(message)}; }

// The state a report names, by its Turkish name or its number.
std::optional<std::int64_t> statusOf(const json::value& value)
{
    if (value.is_string()) {
        for (int s = 0; s <= kLastStatus; ++s)
            if (value.as_string() == domain::orderStatusName(s)) return s;
        return std::nullopt;
    }
    if (value.is_int64() && value.as_int64() >= 0 && value.as_int64() <= kLastStatus) return value.as_int64();
    return std::nullopt;
}

struct LineReport {
    std::int64_t lineId = 0;
    std::optional<double> delivered, cancelled;
};

struct Report {
    std::optional<std::int64_t> status;
    std::vector<LineReport> lines;
};

std::optional<double> quantity(const json::object& line, const char* field, const std::string& where,
                               std::optional<Refusal>& refused)
{
    const auto* value = line.if_contains(field);
    if (!value) return std::nullopt;
    if (!value->is_number() || !std::isfinite(value->to_number<double>()) || value->to_number<double>() < 0) {
        refused = refusal(422, "invalid_quantity", where + ": " + field + " sıfır ya da pozitif bir sayı olmalı.");
        return std::nullopt;
    }
    return value->to_number<double>();
}

// The report as sent, checked for shape (400) and for names that mean nothing (422).
std::variant<Report, Refusal> parseReport(std::string_view body)
{
    boost::system::error_code ec;
    const json::value parsed = json::parse(body, ec);
    if (ec || !parsed.is_object()) return refusal(400, "invalid_json", "İstek gövdesi geçerli bir JSON nesnesi olmalı.");
    const auto& object = parsed.as_object();
    for (const auto& field : object)
        if (field.key() != "status" && field.key() != "lines")
            return refusal(400, "unknown_field", "Bilinmeyen alan: " + std::string(field.key()) + ".");
    Report report;
    if (const auto* status = object.if_contains("status")) {
        report.status = statusOf(*status);
        if (!report.status)
            return refusal(422, "unknown_status", "Bilinmeyen sipariş durumu: " + json::serialize(*status) + ".");
    }
    if (const auto* lines = object.if_contains("lines")) {
        if (!lines->is_array()) return refusal(400, "invalid_lines", "lines bir dizi olmalı.");
        std::set<std::int64_t> seen;
        for (std::size_t i = 0; i < lines->as_array().size(); ++i) {
            const auto& item = lines->as_array()[i];
            const std::string where = "lines[" + std::to_string(i) + "]";
            if (!item.is_object()) return refusal(400, "invalid_lines", where + " bir nesne olmalı.");
            const auto& line = item.as_object();
            for (const auto& field : line)
                if (field.key() != "lineId" && field.key() != "deliveredQty" && field.key() != "cancelledQty")
                    return refusal(400, "unknown_field", where + ": bilinmeyen alan " + std::string(field.key()) + ".");
            const auto* id = line.if_contains("lineId");
            if (!id || !id->is_int64() || id->as_int64() <= 0)
                return refusal(400, "invalid_line_id", where + ": lineId pozitif bir tam sayı olmalı.");
            if (!seen.insert(id->as_int64()).second)
                return refusal(422, "duplicate_line", where + ": " + std::to_string(id->as_int64()) +
                                                          " numaralı satır raporda birden çok kez geçiyor.");
            LineReport report_line{id->as_int64(), {}, {}};
            std::optional<Refusal> refused;
            report_line.delivered = quantity(line, "deliveredQty", where, refused);
            if (!refused) report_line.cancelled = quantity(line, "cancelledQty", where, refused);
            if (refused) return *refused;
            report.lines.push_back(report_line);
        }
    }
    if (!report.status && report.lines.empty())
        return refusal(400, "empty_progress", "Raporda ne durum (status) ne de satır (lines) var.");
    return report;
}

struct StoredLine {
    double qty = 0, delivered = 0, balance = 0;
};

} // namespace

std::variant<json::object, Refusal> applyOrderProgress(soci::session& sql, std::int64_t orderId, std::string_view body)
{
    auto parsed = parseReport(body);
    if (auto* refused = std::get_if<Refusal>(&parsed)) return *refused;
    const auto& report = std::get<Report>(parsed);

    long long status = 0;
    sql << "SELECT status FROM orders WHERE id = :i", soci::into(status), soci::use(orderId);
    if (!sql.got_data()) return refusal(404, "order_not_found", "Bu numarada sipariş yok.");

    struct Change {
        std::int64_t lineId;
        double delivered, balance;
    };
    std::vector<Change> changes;
    for (std::size_t i = 0; i < report.lines.size(); ++i) {
        const auto& line = report.lines[i];
        const std::string where = "lines[" + std::to_string(i) + "]";
        StoredLine stored;
        sql << "SELECT qty, delivered_qty, balance_qty FROM order_lines WHERE id = :l AND order_id = :o",
            soci::into(stored.qty), soci::into(stored.delivered), soci::into(stored.balance), soci::use(line.lineId),
            soci::use(orderId);
        if (!sql.got_data())
            return refusal(422, "unknown_line",
                           where + ": " + std::to_string(line.lineId) + " numaralı satır bu siparişte yok.");
        // What is neither delivered nor open was cancelled (by the ERP, or closed by the customer).
        const double cancelledNow = std::max(0.0, stored.qty - stored.delivered - stored.balance);
        const double delivered = round3(line.delivered.value_or(stored.delivered));
        const double cancelled = round3(line.cancelled.value_or(cancelledNow));
        if (delivered + cancelled > stored.qty + kEpsilon)
            return refusal(422, "quantity_exceeds_ordered",
                           where + ": teslim (" + quantityText(delivered) + ") ve iptal (" + quantityText(cancelled) +
                               ") toplamı sipariş miktarını (" + quantityText(stored.qty) + ") aşıyor.");
        const double balance = std::max(0.0, round3(stored.qty - delivered - cancelled));
        if (std::abs(delivered - stored.delivered) > kEpsilon || std::abs(balance - stored.balance) > kEpsilon)
            changes.push_back({line.lineId, delivered, balance});
    }

    const bool statusChanged = report.status && *report.status != status;
    if (statusChanged) {
        const long long next = *report.status;
        sql << "UPDATE orders SET status = :s WHERE id = :i", soci::use(next), soci::use(orderId);
    }
    for (const auto& c : changes)
        sql << "UPDATE order_lines SET delivered_qty = :d, balance_qty = :b WHERE id = :l", soci::use(c.delivered),
            soci::use(c.balance), soci::use(c.lineId);
    // The customer's and the representatives' clients show states and balances: let them reload.
    if (statusChanged || !changes.empty()) sql << "INSERT INTO push_events (reason) VALUES ('siparis')";
    return *orderById(sql, orderId);
}

} // namespace durnak::server::api
