#include "reference/method_reference.hpp"

#include <cctype>
#include <charconv>
#include <map>

#include <boost/json/parse.hpp>

#include "durnak/protocol/envelope.hpp"
#include "durnak/protocol/error.hpp"
#include "durnak/protocol/table.hpp"
#include "text.hpp"

namespace durnak::reference {
namespace {

using protocol::Kind;
using protocol::MethodSpec;

std::string_view trim(std::string_view s)
{
    return server::trimmed(s, " \t\r");
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

[[noreturn]] void failAt(int line, const std::string& what)
{
    throw ReferenceError("methods.txt:" + std::to_string(line) + ": " + what);
}

// "NAME: meaning" -> {NAME, meaning}
std::pair<std::string, std::string> nameAndMeaning(std::string_view rest, int line)
{
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) failAt(line, "expected 'NAME: meaning'");
    return {std::string(trim(rest.substr(0, colon))), std::string(trim(rest.substr(colon + 1)))};
}

// "NAME type [size]: meaning"; a name with blanks is written in backquotes.
ColumnDoc columnOf(std::string_view rest, int line)
{
    ColumnDoc c;
    rest = trim(rest);
    if (startsWith(rest, "`")) {
        const auto close = rest.find('`', 1);
        if (close == std::string_view::npos) failAt(line, "unclosed ` in a column name");
        c.name = rest.substr(1, close - 1);
        rest = rest.substr(close + 1);
    } else {
        const auto space = rest.find(' ');
        if (space == std::string_view::npos) failAt(line, "expected 'column NAME type [size]: meaning'");
        c.name = rest.substr(0, space);
        rest = rest.substr(space + 1);
    }
    auto [head, meaning] = nameAndMeaning(rest, line);
    c.meaning = std::move(meaning);
    const std::string_view h = head;
    const auto space = h.find(' ');
    c.type = h.substr(0, space);
    if (!protocol::fieldTypeFromName(c.type)) failAt(line, "unknown column type '" + c.type + "'");
    if (space != std::string_view::npos) {
        const std::string_view size = trim(h.substr(space + 1));
        const auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), c.size);
        if (ec != std::errc() || end != size.data() + size.size()) failAt(line, "bad column size");
    }
    return c;
}

std::string cell(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        if (ch == '|') out += '\\';
        out += ch;
    }
    return out;
}

std::string kindText(Kind kind, std::string_view record)
{
    if (kind == Kind::None) return "none";
    if (!record.empty()) return "record `" + std::string(record) + "`";
    return std::string(protocol::kindName(kind));
}

std::string paramKind(const protocol::ParamSpec& p)
{
    return p.out ? "**out** " + kindText(p.kind, p.recordType) + " (send `null`)" : kindText(p.kind, p.recordType);
}

std::string signature(const MethodSpec& m)
{
    std::string out;
    for (const auto& p : m.params) {
        if (!out.empty()) out += ", ";
        out += (p.out ? "out `" : "`") + std::string(p.name) + "` " + kindText(p.kind, p.recordType);
    }
    return out.empty() ? "—" : out;
}

bool answersTable(const MethodSpec& m) { return m.result == Kind::Table || m.result == Kind::DataPacket; }

// Mismatches between one method's description and its catalogue entry.
void checkAgainstCatalogue(const MethodDoc& doc, const MethodSpec& spec, std::vector<std::string>& problems)
{
    const auto where = "methods.txt:" + std::to_string(doc.line) + ": " + doc.name + ": ";
    if (trim(doc.text).empty()) problems.push_back(where + "no description");
    std::vector<std::string> documented, declared;
    for (const auto& p : doc.params) documented.push_back(p.name);
    for (const auto& p : spec.params) declared.emplace_back(p.name);
    if (documented != declared) {
        std::string list;
        for (const auto& n : declared) list += (list.empty() ? "" : ", ") + n;
        problems.push_back(where + "the parameters described are not the catalogue's (" +
                           (list.empty() ? std::string("none") : list) + ")");
    }
    for (const auto& p : doc.params)
        if (p.meaning.empty()) problems.push_back(where + "parameter " + p.name + " has no meaning");
    if (spec.result != Kind::None && doc.result.empty()) problems.push_back(where + "the result is not described");
    if (answersTable(spec) && doc.columns.empty()) problems.push_back(where + "the columns of the answer are missing");
    if (!answersTable(spec) && !doc.columns.empty())
        problems.push_back(where + "columns described for an answer that is not a table");
    for (const auto& example : doc.examples) {
        try {
            boost::system::error_code ec;
            auto json = boost::json::parse(example, ec);
            if (ec || !json.is_object()) throw protocol::ProtocolError("not a JSON object");
            const auto request = protocol::decodeCall(protocol::Envelope{std::move(json.as_object()), {}});
            if (protocol::methodOfCommand(request.command) != spec.name)
                throw protocol::ProtocolError("calls " + request.command);
            protocol::checkCallParams(spec, request.params);
        } catch (const std::exception& e) {
            problems.push_back(where + "example call refused: " + e.what());
        }
    }
}

void renderMethod(std::string& out, const MethodSpec& spec, const MethodDoc& doc)
{
    out += "### `" + std::string(spec.name) + "`\n\n";
    out += doc.text + "\n\n";
    if (spec.params.empty()) {
        out += "Parameters: none (`\"params\":[]`).\n\n";
    } else {
        out += "| # | parameter | kind | meaning |\n|---|---|---|---|\n";
        for (std::size_t i = 0; i < spec.params.size(); ++i)
            out += "| " + std::to_string(i) + " | `" + std::string(spec.params[i].name) + "` | " +
                   paramKind(spec.params[i]) + " | " + cell(doc.params[i].meaning) + " |\n";
        out += "\n";
    }
    if (spec.result == Kind::None)
        out += "Result: none (`null` in the last position)" + (doc.result.empty() ? "." : ": " + doc.result) + "\n\n";
    else
        out += "Result: " + kindText(spec.result, spec.resultRecord) + " — " + doc.result + "\n\n";
    if (!doc.columnsOf.empty()) {
        std::string anchor;
        for (char ch : doc.columnsOf) anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        out += "Columns: those of [`" + doc.columnsOf + "`](#" + anchor + ").\n\n";
    } else if (!doc.columns.empty()) {
        out += "| column | type | size | meaning |\n|---|---|---|---|\n";
        for (const auto& c : doc.columns)
            out += "| `" + c.name + "` | " + c.type + " | " + std::to_string(c.size) + " | " + cell(c.meaning) + " |\n";
        out += "\n";
    }
    for (const auto& example : doc.examples) out += "```json\n" + example + "\n```\n\n";
}

} // namespace

std::vector<MethodDoc> parseDescriptions(std::string_view text)
{
    std::vector<MethodDoc> docs;
    enum class Item { Text, Param, Result, Column, Shared, Example } item = Item::Text;
    bool paragraphBreak = false;
    int lineNumber = 0;
    auto append = [](std::string& to, std::string_view more, const char* joint) {
        if (more.empty()) return;
        if (!to.empty()) to += joint;
        to += more;
    };
    while (!text.empty()) {
        const auto eol = text.find('\n');
        const std::string_view raw = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        ++lineNumber;
        const std::string_view line = trim(raw);
        if (startsWith(raw, "#")) continue;
        if (startsWith(raw, "== ")) {
            MethodDoc doc;
            doc.name = trim(raw.substr(3));
            doc.line = lineNumber;
            docs.push_back(std::move(doc));
            item = Item::Text;
            paragraphBreak = false;
            continue;
        }
        if (line.empty()) {
            paragraphBreak = item == Item::Text;
            continue;
        }
        if (docs.empty()) failAt(lineNumber, "text before the first '== Method'");
        MethodDoc& doc = docs.back();
        const bool continued = raw.front() == ' ' || raw.front() == '\t';
        if (continued && item != Item::Text) {
            switch (item) {
            case Item::Param: append(doc.params.back().meaning, line, " "); break;
            case Item::Result: append(doc.result, line, " "); break;
            case Item::Column: append(doc.columns.back().meaning, line, " "); break;
            case Item::Example: doc.examples.back() += "\n" + std::string(raw); break;
            case Item::Shared: failAt(lineNumber, "'columns of' takes no continuation");
            case Item::Text: break;
            }
            continue;
        }
        if (startsWith(line, "param ")) {
            auto [name, meaning] = nameAndMeaning(line.substr(6), lineNumber);
            doc.params.push_back({std::move(name), std::move(meaning)});
            item = Item::Param;
        } else if (startsWith(line, "result:")) {
            doc.result = trim(line.substr(7));
            item = Item::Result;
        } else if (startsWith(line, "column ")) {
            doc.columns.push_back(columnOf(line.substr(7), lineNumber));
            item = Item::Column;
        } else if (startsWith(line, "columns of ")) {
            doc.columnsOf = trim(line.substr(11));
            item = Item::Shared;
        } else if (startsWith(line, "example:")) {
            doc.examples.emplace_back(trim(line.substr(8)));
            item = Item::Example;
        } else if (item == Item::Text) {
            append(doc.text, line, paragraphBreak ? "\n\n" : " ");
            paragraphBreak = false;
        } else {
            failAt(lineNumber, "expected 'param', 'result:', 'column' or 'example:' (or an indented continuation)");
        }
    }
    for (auto& doc : docs) {
        if (doc.columnsOf.empty()) continue;
        const MethodDoc* source = nullptr;
        for (const auto& other : docs)
            if (other.name == doc.columnsOf && other.columnsOf.empty()) source = &other;
        if (!source) failAt(doc.line, doc.name + ": 'columns of' names no method with columns of its own");
        // Columns described before 'columns of' lead; the shared ones follow them.
        doc.columns.insert(doc.columns.end(), source->columns.begin(), source->columns.end());
    }
    return docs;
}

std::string renderReference(const std::vector<MethodSpec>& catalogue, const std::set<std::string>& offered,
                            const std::vector<MethodDoc>& docs)
{
    std::vector<std::string> problems;
    std::map<std::string, const MethodDoc*> byName;
    for (const auto& doc : docs) {
        if (!byName.emplace(doc.name, &doc).second)
            problems.push_back("methods.txt:" + std::to_string(doc.line) + ": " + doc.name + " is described twice");
        const MethodSpec* spec = nullptr;
        for (const auto& m : catalogue)
            if (m.name == doc.name) spec = &m;
        if (!spec)
            problems.push_back("methods.txt:" + std::to_string(doc.line) + ": " + doc.name +
                               " is not a method of the catalogue");
        else if (!offered.count(doc.name))
            problems.push_back("methods.txt:" + std::to_string(doc.line) + ": " + doc.name +
                               " is described but the server does not offer it");
        else
            checkAgainstCatalogue(doc, *spec, problems);
    }
    for (const auto& name : offered) {
        bool inCatalogue = false;
        for (const auto& m : catalogue) inCatalogue = inCatalogue || m.name == name;
        if (!inCatalogue) problems.push_back(name + " is offered by the server but is not in the catalogue");
        else if (!byName.count(name)) problems.push_back(name + " is offered by the server but not described");
    }
    if (!problems.empty()) {
        std::string text = "the method descriptions do not fit the catalogue and the server:";
        for (const auto& p : problems) text += "\n  " + p;
        throw ReferenceError(text);
    }

    std::size_t offeredCount = 0;
    for (const auto& m : catalogue) offeredCount += offered.count(std::string(m.name));
    std::string out;
    out += "The server offers " + std::to_string(offeredCount) + " of the " + std::to_string(catalogue.size()) +
           " methods of the catalogue, listed here in the catalogue's order. Kinds are the value kinds of the "
           "wire (`{\"int32\":5}` is an int32); \"out\" parameters keep their position and are sent as `null`; "
           "the answer's `values` hold one entry per parameter and the result last.\n\n";
    for (const auto& m : catalogue)
        if (offered.count(std::string(m.name))) renderMethod(out, m, *byName.at(std::string(m.name)));

    out += "### Catalogue methods the server does not offer\n\n";
    out += "A call of one of these answers the error `Bu işlem sunucuda tanımlı değil: <method>` whatever its "
           "parameters; the connection stays usable.\n\n";
    out += "| method | parameters | result |\n|---|---|---|\n";
    for (const auto& m : catalogue)
        if (!offered.count(std::string(m.name)))
            out += "| `" + std::string(m.name) + "` | " + signature(m) + " | " + kindText(m.result, m.resultRecord) +
                   " |\n";
    return out;
}

std::string replaceSection(std::string_view document, const Section& section, std::string_view text)
{
    const auto begin = document.find(section.begin);
    const auto end = document.find(section.end);
    if (begin == std::string_view::npos || end == std::string_view::npos || end < begin)
        throw ReferenceError("the document lacks the marker lines " + std::string(section.begin));
    std::string out(document.substr(0, begin + section.begin.size()));
    out += "\n\n";
    out += text;
    out += "\n";
    out += document.substr(end);
    return out;
}

} // namespace durnak::reference
