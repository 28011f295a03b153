// The record classes of docs/protocol.md, read from the classes themselves: the field list a
// marshalled object carries is exactly what records.hpp declares.

#include <cstdio>
#include <set>
#include <type_traits>

#include "durnak/protocol/records.hpp"
#include "reference/method_reference.hpp"

namespace durnak::reference {
namespace {

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

template <class M>
std::string kindOf()
{
    if constexpr (std::is_same_v<M, std::string>) return "string";
    else if constexpr (std::is_same_v<M, bool>) return "Boolean";
    else if constexpr (std::is_same_v<M, std::int32_t>) return "Integer (32-bit)";
    else if constexpr (std::is_same_v<M, double>) return "Double";
    else return "array of `" + std::string(M::value_type::kTypeName) + "`";
}

template <class M>
std::string defaultOf(const M& v)
{
    if constexpr (std::is_same_v<M, std::string>) return "`\"" + v + "\"`";
    else if constexpr (std::is_same_v<M, bool>) return v ? "`true`" : "`false`";
    else if constexpr (std::is_same_v<M, std::int32_t>) return "`" + std::to_string(v) + "`";
    else if constexpr (std::is_same_v<M, double>) {
        char text[32];
        std::snprintf(text, sizeof text, "`%g`", v);
        return text;
    } else return "`[]`";
}

template <class T>
void renderClass(std::string& out, std::set<std::string>& listed)
{
    listed.emplace(T::kTypeName);
    out += "#### `" + std::string(T::kTypeName) + "`\n\n| # | field | kind | default |\n|---|---|---|---|\n";
    const T defaults{};
    int position = 0;
    std::apply(
        [&](const auto&... f) {
            ((out += "| " + std::to_string(position++) + " | `" + std::string(f.name) + "` | " +
                     kindOf<std::decay_t<decltype(defaults.*(f.member))>>() + " | " +
                     defaultOf(defaults.*(f.member)) + " |\n"),
             ...);
        },
        T::fields());
    out += "\n";
}

} // namespace

std::string renderRecords(const std::vector<protocol::MethodSpec>& catalogue)
{
    using namespace protocol;
    std::string out;
    std::set<std::string> listed;
    renderClass<TSonucBilgisi>(out, listed);
    renderClass<TSiparisDipAyrinti>(out, listed);
    renderClass<TTusSonuclari>(out, listed);
    renderClass<TAcilisEkran>(out, listed);
    renderClass<TAcilisEkranlariki>(out, listed);
    renderClass<TAcilisEkranlar>(out, listed);
    renderClass<TMobilCariBilgisi>(out, listed);
    renderClass<TMobilStok>(out, listed);
    renderClass<TMobilStoklar>(out, listed);
    renderClass<TMobilSepet>(out, listed);
    renderClass<TMobilSepetler>(out, listed);

    std::string missing;
    for (const auto& m : catalogue) {
        if (!m.resultRecord.empty() && !listed.count(std::string(m.resultRecord)))
            missing += " " + std::string(m.resultRecord);
        for (const auto& p : m.params)
            if (!p.recordType.empty() && !listed.count(std::string(p.recordType))) missing += " " + std::string(p.recordType);
    }
    if (!missing.empty()) throw ReferenceError("record classes of the catalogue missing from the reference:" + missing);
    out.pop_back();  // one blank line before the end marker
    return out;
}

} // namespace durnak::reference
