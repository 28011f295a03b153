// The method reference of docs/protocol.md: that the generator refuses descriptions which no
// longer fit the catalogue or the server, and that a change in either changes the document.

#include <gtest/gtest.h>

#include "reference/method_reference.hpp"

namespace durnak::reference {
namespace {

using protocol::Kind;
using protocol::MethodSpec;

const char* const kDescriptions = R"(# two methods
== SepetVer2
The basket.
Still the first paragraph.

A second paragraph.
param carino: customer
  number
result: the lines
column SIRANO int32: line
  number
column `Döviz Tutar` float64: amount
column ADI widestring 50: name
example: {"op":"call","command":"TServerMethods1.SepetVer2",
   "params":[{"int32":1001}]}

== YenilerVer2
New items.
param carino: customer number
result: the items
columns of SepetVer2
)";

std::vector<MethodSpec> catalogue()
{
    return {
        {"SepetVer2", {{"carino", Kind::Int32}}, Kind::DataPacket},
        {"YenilerVer2", {{"carino", Kind::Int32}}, Kind::DataPacket},
        {"ResimVer5", {{"stokno", Kind::Int32}, {"boy", Kind::Int64, true}}, Kind::Stream},
    };
}

const std::set<std::string> kOffered = {"SepetVer2", "YenilerVer2"};

TEST(MethodReference, ReadsBlocksParagraphsContinuationsAndSharedColumns)
{
    const auto docs = parseDescriptions(kDescriptions);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].text, "The basket. Still the first paragraph.\n\nA second paragraph.");
    ASSERT_EQ(docs[0].params.size(), 1u);
    EXPECT_EQ(docs[0].params[0].meaning, "customer number");
    ASSERT_EQ(docs[0].columns.size(), 3u);
    EXPECT_EQ(docs[0].columns[0].meaning, "line number");
    EXPECT_EQ(docs[0].columns[1].name, "Döviz Tutar");
    EXPECT_EQ(docs[0].columns[2].size, 50);
    ASSERT_EQ(docs[0].examples.size(), 1u);
    EXPECT_EQ(docs[1].columnsOf, "SepetVer2");
    EXPECT_EQ(docs[1].columns.size(), 3u);
}

TEST(MethodReference, RendersOfferedMethodsAndListsTheOthers)
{
    const std::string section = renderReference(catalogue(), kOffered, parseDescriptions(kDescriptions));
    EXPECT_NE(section.find("The server offers 2 of the 3 methods"), std::string::npos);
    EXPECT_NE(section.find("| 0 | `carino` | int32 | customer number |"), std::string::npos);
    EXPECT_NE(section.find("| `SIRANO` | int32 | 0 | line number |"), std::string::npos);
    EXPECT_NE(section.find("Columns: those of [`SepetVer2`](#sepetver2)."), std::string::npos);
    EXPECT_NE(section.find("| `ResimVer5` | `stokno` int32, out `boy` int64 | stream |"), std::string::npos);
}

TEST(MethodReference, RefusesDescriptionsThatNoLongerFit)
{
    struct Case {
        const char* name;
        std::vector<MethodSpec> catalogue;
        std::set<std::string> offered;
        std::string descriptions;
        const char* expected;
    };
    const std::string base = kDescriptions;
    auto renamed = catalogue();
    renamed[0].params[0].name = "cario";
    auto asRecord = catalogue();
    asRecord[0].result = Kind::Record;
    const std::vector<Case> cases = {
        {"server offers an undescribed method", catalogue(), {"SepetVer2", "YenilerVer2", "ResimVer5"}, base,
         "ResimVer5 is offered by the server but not described"},
        {"server dropped a described method", catalogue(), {"SepetVer2"}, base,
         "YenilerVer2 is described but the server does not offer it"},
        {"catalogue dropped a described method", {catalogue()[0], catalogue()[2]}, {"SepetVer2"}, base,
         "YenilerVer2 is not a method of the catalogue"},
        {"catalogue renamed a parameter", renamed, kOffered, base, "parameters described are not the catalogue's"},
        {"answer no longer a table", asRecord, kOffered, base, "columns described for an answer that is not a table"},
        {"table answer without columns", catalogue(), kOffered,
         base.substr(0, base.find("== YenilerVer2")) + "== YenilerVer2\nNew.\nparam carino: c\nresult: r\n",
         "the columns of the answer are missing"},
        {"example the catalogue refuses", catalogue(), kOffered,
         base + "example: {\"op\":\"call\",\"command\":\"TServerMethods1.YenilerVer2\",\"params\":[]}\n",
         "example call refused"},
    };
    for (const auto& c : cases) {
        try {
            renderReference(c.catalogue, c.offered, parseDescriptions(c.descriptions));
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ReferenceError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(MethodReference, AChangedKindChangesTheDocument)
{
    const auto docs = parseDescriptions(kDescriptions);
    auto changed = catalogue();
    changed[2].params[0].kind = Kind::String;
    const std::string document = "# Protocol\n\n" + std::string(kMethodSection.begin) + "\nold\n" +
                                 std::string(kMethodSection.end) + "\n\nAfter.\n";
    const std::string before = replaceSection(document, kMethodSection, renderReference(catalogue(), kOffered, docs));
    const std::string after = replaceSection(document, kMethodSection, renderReference(changed, kOffered, docs));
    EXPECT_NE(before, after);
    EXPECT_EQ(replaceSection(before, kMethodSection, renderReference(catalogue(), kOffered, docs)), before);
    EXPECT_NE(before.find("\n\nAfter.\n"), std::string::npos);
    EXPECT_THROW(replaceSection("no markers", kMethodSection, "x"), ReferenceError);
}

TEST(MethodReference, NamesTheLineOfAMalformedEntry)
{
    try {
        parseDescriptions("== A\ntext\nparam x: y\nstray line\n");
        FAIL() << "accepted";
    } catch (const ReferenceError& e) {
        EXPECT_NE(std::string(e.what()).find("methods.txt:4"), std::string::npos) << e.what();
    }
    EXPECT_THROW(parseDescriptions("== A\ncolumn X nosuchtype: y\n"), ReferenceError);
    EXPECT_THROW(parseDescriptions("== A\ncolumns of B\n"), ReferenceError);
}

} // namespace
} // namespace durnak::reference
