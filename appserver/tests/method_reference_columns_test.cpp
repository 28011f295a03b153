// The columns docs/protocol.md gives for every table answer are the columns the real server
// answers: each described table method is called once on the demo database and its column
// names, types and sizes are compared with protocol/reference/methods.txt.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "domain_fixture.hpp"
#include "durnak/protocol/catalogue.hpp"
#include "reference/method_reference.hpp"

namespace durnak::testing {
namespace {

using protocol::Kind;
using protocol::Value;

std::vector<reference::MethodDoc> descriptions()
{
    std::ifstream in(DURNAK_METHOD_DESCRIPTIONS, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return reference::parseDescriptions(text.str());
}

// Parameters any table method accepts from the demo customer: its customer number, small
// numbers (a cargo kind, a console state) that name nothing else, empty texts (a retry key where
// one is needed), empty lists, a day.
std::vector<Value> someParams(const protocol::MethodSpec& spec)
{
    std::vector<Value> params;
    for (const auto& p : spec.params) {
        const std::string_view name = p.name;
        if (p.out) params.emplace_back();
        else if (p.kind == Kind::Int32) params.emplace_back(name.find("cari") != std::string_view::npos ? kDemoCustomer : 1);
        else if (p.kind == Kind::Double) params.emplace_back(46000.0);
        else if (p.kind == Kind::String) params.emplace_back(std::string(name == "anahtar" ? "sutunlar" : ""));
        else if (p.kind == Kind::Record) params.push_back(protocol::toValue(demoSession()));
        else if (p.kind == Kind::JsonArray) params.emplace_back(boost::json::array{});
        else ADD_FAILURE() << spec.name << ": no value for parameter " << name;
    }
    return params;
}

class DocumentedColumns : public DemoServerTest {};

TEST_F(DocumentedColumns, AreTheColumnsTheServerAnswers)
{
    int checked = 0;
    for (const auto& doc : descriptions()) {
        if (doc.columns.empty()) continue;
        const auto* spec = protocol::findMethod(doc.name);
        ASSERT_NE(spec, nullptr) << doc.name;
        protocol::Table answer;
        try {
            answer = call(doc.name, someParams(*spec)).back().takeTable();
        } catch (const std::exception& e) {
            ADD_FAILURE() << doc.name << ": " << e.what();
            continue;
        }
        std::ostringstream documented, answered;
        for (const auto& c : doc.columns) documented << c.name << " " << c.type << " " << c.size << "\n";
        for (const auto& c : answer.columns())
            answered << c.name << " " << protocol::fieldTypeName(c.type) << " " << c.size << "\n";
        EXPECT_EQ(documented.str(), answered.str()) << doc.name << ": columns in protocol/reference/methods.txt";
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

} // namespace
} // namespace durnak::testing
