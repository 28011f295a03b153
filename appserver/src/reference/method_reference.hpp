#pragma once

// The method reference of docs/protocol.md, made from three sources so that it cannot drift
// from what the server does: the method catalogue (names, parameter kinds, out markers,
// result kinds), the set of methods the server registers, and a hand-written description
// file (protocol/reference/methods.txt: meaning and units of each parameter, the result,
// the columns of answer tables, example calls).

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "durnak/protocol/catalogue.hpp"

namespace durnak::reference {

// The descriptions do not fit the catalogue or the server; the text lists every mismatch.
class ReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ParamDoc {
    std::string name;
    std::string meaning;
};

struct ColumnDoc {
    std::string name;
    std::string type;  // a column type of the wire ("int32", "widestring", ...)
    int size = 0;
    std::string meaning;
};

struct MethodDoc {
    std::string name;
    int line = 0;  // where its block starts in the description file
    std::string text;  // paragraphs separated by blank lines
    std::vector<ParamDoc> params;
    std::string result;
    std::vector<ColumnDoc> columns;
    std::string columnsOf;  // "columns of X": the same columns as method X (filled in by the parser)
    std::vector<std::string> examples;  // call envelopes as JSON text
};

// Reads the description file. Throws ReferenceError naming the line of a malformed entry.
std::vector<MethodDoc> parseDescriptions(std::string_view text);

// The reference section in Markdown: every offered method with its descriptions, then the
// catalogue methods the server does not offer. Throws ReferenceError when a description is
// missing, names a method or parameter the catalogue does not have, describes a method the
// server does not offer, lacks the columns of a table answer, or holds an example call that
// the catalogue would refuse.
std::string renderReference(const std::vector<protocol::MethodSpec>& catalogue, const std::set<std::string>& offered,
                            const std::vector<MethodDoc>& docs);

// Where a generated section stands in the document: between two marker lines.
struct Section {
    std::string_view begin;
    std::string_view end;
};
constexpr Section kMethodSection{
    "<!-- method reference: made by durnak-protocol-reference from protocol/reference/methods.txt; do not edit -->",
    "<!-- end of method reference -->"};
constexpr Section kRecordSection{
    "<!-- record classes: made by durnak-protocol-reference from protocol/include/durnak/protocol/records.hpp; "
    "do not edit -->",
    "<!-- end of record classes -->"};

// The document with the text between the section's markers replaced by `text`. Throws
// ReferenceError when the markers are missing.
std::string replaceSection(std::string_view document, const Section& section, std::string_view text);

// Every record class with its fields in declared order, their kinds and defaults. Throws
// ReferenceError when the catalogue names a record class that is not listed.
std::string renderRecords(const std::vector<protocol::MethodSpec>& catalogue);

} // namespace durnak::reference
