#include "admin/shipping_commands.hpp"

#include <climits>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <vector>

#include <soci/soci.h>

#include "admin/command.hpp"
#include "domain/search_text.hpp"
#include "store/dialect.hpp"
#include "store/rows.hpp"
#include "text.hpp"
#include "web/http_util.hpp"

namespace durnak::admin {

namespace {

using server::db::WriteTransaction;
using server::db::integer;
using server::db::text;

// The widths the order window's lists declare for a name and a firm's warning.
constexpr std::size_t kMaxName = 50;
constexpr std::size_t kMaxWarning = 500;

constexpr const char* kUsage =
    "  shipping list                         teslim şekilleri, kargo türleri ve firmaları\n"
    "  shipping add-mode --name AD [--sort N]\n"
    "                                        teslim şekli ekler (\"Gel Al\", \"Kargo ile\")\n"
    "  shipping add-kind --name AD [--sort N]\n"
    "                                        kargo türü ekler (\"Anlaşmalı Kargo\", \"Ambar\")\n"
    "  shipping add-firm --kind NO --name AD [--warning METİN] [--sort N]\n"
    "                                        kargo türüne firma ekler; uyarı siparişte firmanın altında görünür\n"
    "  shipping change mode|kind|firm NO [--name AD] [--sort N] [--warning METİN]\n"
    "                                        adını, sırasını, firmanın uyarısını değiştirir\n"
    "  shipping remove mode|kind|firm NO     siparişlerin ya da firmaların kullanmadığı satırı siler\n";

// One of the three lists of the order window. A firm belongs to a cargo kind, and the client
// finds the chosen firm by its name among the firms of that kind.
struct ChoiceList {
    const char* word;   // on the command line
    const char* table;
    const char* what;   // in messages: "teslim şekli #3 ..."
    const char* orderColumn;  // the column of orders that refers to a row
};
constexpr ChoiceList kModes{"mode", "delivery_modes", "teslim şekli", "delivery_id"};
constexpr ChoiceList kKinds{"kind", "cargo_kinds", "kargo türü", "cargo_kind_id"};
constexpr ChoiceList kFirms{"firm", "cargo_firms", "kargo firması", "cargo_firm_id"};

const ChoiceList& listNamed(const std::string& word)
{
    for (const ChoiceList* list : {&kModes, &kKinds, &kFirms})
        if (word == list->word) return *list;
    throw std::runtime_error("mode, kind ya da firm olmalı: " + word);
}

// A name as the radio buttons and the firm list show it: one line, not empty, within the width.
std::string cleanName(const std::string& given)
{
    const std::string name(server::trimmed(given));
    if (name.empty()) throw std::runtime_error("--name boş olamaz");
    if (!server::web::isCleanUtf8(name, false)) throw std::runtime_error("--name tek satırlık düz metin olmalı");
    if (server::codePointCount(name) > kMaxName)
        throw std::runtime_error("--name en çok " + std::to_string(kMaxName) + " karakter olabilir");
    return name;
}

// An empty warning clears it.
std::string cleanWarning(const std::string& given)
{
    const std::string warning(server::trimmed(given));
    if (!server::web::isCleanUtf8(warning, true)) throw std::runtime_error("--warning düz metin olmalı");
    if (server::codePointCount(warning) > kMaxWarning)
        throw std::runtime_error("--warning en çok " + std::to_string(kMaxWarning) + " karakter olabilir");
    return warning;
}

int sortValue(const std::string& given)
{
    const long long sort = number(given, "--sort");
    if (sort < INT_MIN || sort > INT_MAX) throw std::runtime_error("--sort çok büyük: " + given);
    return static_cast<int>(sort);
}

std::optional<std::string> optionValue(const std::map<std::string, std::string>& options, const std::string& name)
{
    auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

long long count(soci::session& sql, const std::string& query, long long id)
{
    long long n = 0;
    sql << query, soci::into(n), soci::use(id);
    return n;
}

void requireRow(soci::session& sql, const ChoiceList& list, long long id)
{
    if (count(sql, std::string("SELECT COUNT(*) FROM ") + list.table + " WHERE id = :i", id) == 0)
        throw std::runtime_error(std::string(list.what) + " yok: " + std::to_string(id));
}

// Names that read alike in the order window ("Hızlı Kargo", "HIZLI KARGO") stand for one
// choice: the client tells firms apart by their names only.
bool sameName(const std::string& a, const std::string& b)
{
    if (a == b) return true;
    const std::string folded = server::domain::foldText(a);
    return !folded.empty() && folded == server::domain::foldText(b);
}

// Refuses a name another row of the same list (a firm: of the same kind) already has.
void requireFreeName(soci::session& sql, const ChoiceList& list, const std::string& name, long long kindId,
                     long long ownId)
{
    const bool firm = &list == &kFirms;
    soci::rowset<soci::row> rows =
        sql.prepare << std::string("SELECT id, name, ") + (firm ? "kind_id" : "0") + " FROM " + list.table;
    for (const auto& r : rows) {
        if (integer(r, 0) == ownId || integer(r, 2) != kindId || !sameName(text(r, 1), name)) continue;
        throw std::runtime_error(std::string(firm ? "bu kargo türünde " : "") + "\"" + text(r, 1) + "\" adlı bir " +
                                 list.what + " zaten var (#" + std::to_string(integer(r, 0)) + ")");
    }
}

// After the last of its list (a firm: of its kind) unless given.
int nextSort(soci::session& sql, const ChoiceList& list, long long kindId)
{
    int sort = 0;
    if (&list == &kFirms)
        sql << "SELECT COALESCE(MAX(sort), 0) + 1 FROM cargo_firms WHERE kind_id = :k", soci::into(sort),
            soci::use(kindId);
    else
        sql << std::string("SELECT COALESCE(MAX(sort), 0) + 1 FROM ") + list.table, soci::into(sort);
    return sort;
}

void add(soci::session& sql, const ChoiceList& list, const std::map<std::string, std::string>& options)
{
    const bool firm = &list == &kFirms;
    const std::string name = cleanName(option(options, "name"));
    const std::string warning = firm ? cleanWarning(option(options, "warning")) : std::string();
    if (!firm && options.count("warning")) throw std::runtime_error("--warning yalnızca firmalar için");
    if (!firm && options.count("kind")) throw std::runtime_error("--kind yalnızca add-firm için");
    const long long kindId = firm ? number(option(options, "kind"), "--kind") : 0;

    WriteTransaction tx(sql);
    if (firm) requireRow(sql, kKinds, kindId);
    requireFreeName(sql, list, name, kindId, 0);
    const int sort = options.count("sort") ? sortValue(option(options, "sort")) : nextSort(sql, list, kindId);
    if (firm)
        sql << "INSERT INTO cargo_firms (kind_id, name, warning, sort) VALUES (:k, :n, :w, :s)", soci::use(kindId),
            soci::use(name), soci::use(warning), soci::use(sort);
    else
        sql << std::string("INSERT INTO ") + list.table + " (name, sort) VALUES (:n, :s)", soci::use(name),
            soci::use(sort);
    const long long id = server::dialect::lastInsertId(sql);
    tx.commit();
    std::cout << list.what << " #" << id << " eklendi: " << name << "\n";
}

void change(soci::session& sql, const ChoiceList& list, long long id, const std::map<std::string, std::string>& options)
{
    const bool firm = &list == &kFirms;
    const auto name = optionValue(options, "name");
    const auto sort = optionValue(options, "sort");
    const auto warning = optionValue(options, "warning");
    if (warning && !firm) throw std::runtime_error("--warning yalnızca firmalar için");
    if (!name && !sort && !warning) throw std::runtime_error("--name, --sort ya da --warning gerekli");
    const std::string newName = name ? cleanName(*name) : std::string();
    const std::string newWarning = warning ? cleanWarning(*warning) : std::string();
    const int newSort = sort ? sortValue(*sort) : 0;

    WriteTransaction tx(sql);
    requireRow(sql, list, id);
    const std::string table = list.table;
    if (name) {
        long long kindId = 0;
        if (firm) sql << "SELECT kind_id FROM cargo_firms WHERE id = :i", soci::into(kindId), soci::use(id);
        requireFreeName(sql, list, newName, kindId, id);
        sql << "UPDATE " + table + " SET name = :n WHERE id = :i", soci::use(newName), soci::use(id);
    }
    if (sort) sql << "UPDATE " + table + " SET sort = :s WHERE id = :i", soci::use(newSort), soci::use(id);
    if (warning) sql << "UPDATE cargo_firms SET warning = :w WHERE id = :i", soci::use(newWarning), soci::use(id);
    tx.commit();
    std::cout << list.what << " #" << id << " değiştirildi\n";
}

// A row that an order or a firm refers to stays: the order history shows its name, and the
// firms of a kind would be left without one.
void remove(soci::session& sql, const ChoiceList& list, long long id)
{
    WriteTransaction tx(sql);
    requireRow(sql, list, id);
    const std::string subject = std::string(list.what) + " #" + std::to_string(id) + " silinemez: ";
    const long long orders =
        count(sql, std::string("SELECT COUNT(*) FROM orders WHERE ") + list.orderColumn + " = :i", id);
    if (orders > 0)
        throw std::runtime_error(subject + std::to_string(orders) +
                                 " sipariş onu gösteriyor; adını değiştirebilirsiniz (shipping change)");
    if (&list == &kKinds) {
        const long long firms = count(sql, "SELECT COUNT(*) FROM cargo_firms WHERE kind_id = :i", id);
        if (firms > 0)
            throw std::runtime_error(subject + std::to_string(firms) + " firması var; önce onları silin");
    }
    sql << std::string("DELETE FROM ") + list.table + " WHERE id = :i", soci::use(id);
    tx.commit();
    std::cout << list.what << " #" << id << " silindi\n";
}

struct Row {
    long long id = 0, sort = 0;
    std::string name, warning;
};

// Read whole before anything else runs on the session. Modes and kinds bind the (unused)
// kind too, so the statement has one bound value either way.
std::vector<Row> rowsOf(soci::session& sql, const ChoiceList& list, long long kindId)
{
    std::vector<Row> out;
    const bool firm = &list == &kFirms;
    soci::rowset<soci::row> rows =
        (sql.prepare << std::string("SELECT id, sort, name, ") + (firm ? "warning" : "''") + " FROM " + list.table +
                            (firm ? " WHERE kind_id = :k" : " WHERE 0 = :k") + " ORDER BY sort, id",
         soci::use(kindId));
    for (const auto& r : rows) out.push_back({integer(r, 0), integer(r, 1), text(r, 2), text(r, 3)});
    return out;
}

// "#2  Kargo ile  (sıra 2, 15 sipariş)"
std::string describe(soci::session& sql, const ChoiceList& list, const Row& row)
{
    const long long orders =
        count(sql, std::string("SELECT COUNT(*) FROM orders WHERE ") + list.orderColumn + " = :i", row.id);
    std::string out = "#" + std::to_string(row.id) + "  " + row.name + "  (sıra " + std::to_string(row.sort);
    if (orders > 0) out += ", " + std::to_string(orders) + " sipariş";
    out += ")";
    if (!row.warning.empty()) out += "  uyarı: " + row.warning;
    return out;
}

void list(soci::session& sql)
{
    std::cout << "Teslim şekilleri:\n";
    for (const auto& mode : rowsOf(sql, kModes, 0)) std::cout << "  " << describe(sql, kModes, mode) << "\n";
    std::cout << "Kargo türleri ve firmaları:\n";
    for (const auto& kind : rowsOf(sql, kKinds, 0)) {
        std::cout << "  " << describe(sql, kKinds, kind) << "\n";
        const auto firms = rowsOf(sql, kFirms, kind.id);
        for (const auto& firm : firms) std::cout << "      firma " << describe(sql, kFirms, firm) << "\n";
        if (firms.empty()) std::cout << "      firması yok: bu türü seçen müşteri sipariş gönderemez\n";
    }
    std::cout << missingShippingChoices(sql);
}

int shipping(const Invocation& call)
{
    const auto& options = call.args.options;
    const auto& positional = call.args.positional;
    const std::string action = positional.empty() ? std::string() : positional[0];
    soci::session& sql = call.sql();

    if (action == "list" && positional.size() == 1) {
        list(sql);
        return 0;
    }
    for (const ChoiceList* added : {&kModes, &kKinds, &kFirms}) {
        if (action != std::string("add-") + added->word || positional.size() != 1) continue;
        add(sql, *added, options);
        return 0;
    }
    if ((action == "change" || action == "remove") && positional.size() == 3) {
        const ChoiceList& which = listNamed(positional[1]);
        const long long id = number(positional[2], "NO");
        if (action == "change") change(sql, which, id, options);
        else remove(sql, which, id);
        return 0;
    }
    const std::string usage = kUsage;
    throw std::runtime_error("kullanım:\n" + usage.substr(0, usage.size() - 1));
}

} // namespace

std::string missingShippingChoices(soci::session& sql)
{
    long long modes = 0, kinds = 0, firms = 0;
    sql << "SELECT COUNT(*) FROM delivery_modes", soci::into(modes);
    sql << "SELECT COUNT(*) FROM cargo_kinds", soci::into(kinds);
    sql << "SELECT COUNT(*) FROM cargo_firms", soci::into(firms);
    std::string out;
    if (modes == 0) out += "teslim şekli yok: shipping add-mode --name AD\n";
    if (kinds == 0) out += "kargo türü yok: shipping add-kind --name AD\n";
    if (firms == 0) out += "kargo firması yok: shipping add-firm --kind NO --name AD\n";
    if (!out.empty()) out = "Müşteriler sipariş gönderemez; eksik olanlar:\n" + out;
    return out;
}

Commands shippingCommands()
{
    return {{.name = "shipping", .usage = kUsage, .run = shipping}};
}

} // namespace durnak::admin
