// The envelope reader fills the tables of a message straight from the text; everything it
// reads must come out as the document reader reads it, values and error texts alike.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "durnak/protocol/envelope.hpp"
#include "durnak/protocol/error.hpp"
#include "reader_agreement.hpp"

using namespace durnak::protocol;
using namespace durnak::protocol::testing;

namespace {

std::string result(const std::string& values)
{
    return R"({"op":"result","values":[)" + values + "]}";
}

std::string table(const std::string& columns, const std::string& rows)
{
    return R"({"table":{"columns":[)" + columns + R"(],"rows":[)" + rows + "]}}";
}

// How many tables the quick path filled; 0 when the frame went to the document reader.
std::size_t tablesFilled(std::string_view payload)
{
    try {
        return readEnvelope(payload).tables.size();
    } catch (const ProtocolError&) {
        return 0;
    }
}

const std::string kText = R"({"name":"AD","type":"widestring","size":60})";
const std::string kInt64 = R"({"name":"N","type":"int64"})";
const std::string kReal = R"({"name":"F","type":"float64"})";

struct Case {
    const char* name;
    std::string payload;
    std::size_t filled;  // tables the quick path takes on; 0: it leaves the frame to the document reader
};

void expectAgreement(const Case& c)
{
    SCOPED_TRACE(c.name);
    const ReadOutcome document = readByDocument(c.payload);
    const ReadOutcome filler = readByTableFiller(c.payload);
    EXPECT_EQ(filler.error, document.error);
    EXPECT_EQ(filler.values, document.values);
    EXPECT_EQ(tablesFilled(c.payload), c.filled);
}

} // namespace

TEST(EnvelopeReader, FillsTablesOfEveryShapeAsTheDocumentReaderReadsThem)
{
    Table every({{"I16", FieldType::Int16}, {"I32", FieldType::Int32}, {"I64", FieldType::Int64},
                 {"F64", FieldType::Float64}, {"CUR", FieldType::Currency}, {"BCD", FieldType::Bcd},
                 {"STR", FieldType::String, 20}, {"WSTR", FieldType::WideString, 100}, {"D", FieldType::Date},
                 {"T", FieldType::Time}, {"DT", FieldType::DateTime}, {"B", FieldType::Boolean},
                 {"BLOB", FieldType::Blob}});
    const auto r = every.appendRow();
    every.setInt(r, 0, -32768);
    every.setInt(r, 1, std::numeric_limits<std::int32_t>::max());
    every.setInt(r, 2, std::numeric_limits<std::int64_t>::min());
    every.setReal(r, 3, 0.1);
    every.setInt(r, 4, parseDecimal("-922337203685477.5808"));
    every.setInt(r, 5, parseDecimal("0.0001"));
    every.setText(r, 6, std::string("\0\x1f", 2));
    every.setText(r, 7, "Iğdır'da ŞÇÖÜ İı \"tırnak\" \\ \t\n");
    every.setReal(r, 8, 46000);
    every.setReal(r, 9, 0.75);
    every.setReal(r, 10, 46000.25);
    every.setFlag(r, 11, false);
    every.setText(r, 12, std::string("\0\x01\xff", 3));
    every.appendRow();  // nulls
    const std::string encoded = encodeResult({Value(every), DataPacket{every}, Value("arada"), Value(Table())});

    // A text with escapes over the parser's own buffer arrives in several parts.
    std::string longEscaped;
    for (int i = 0; i < 3000; ++i) longEscaped += "ş\\n\\u0130\\\"";

    const Case cases[] = {
        {"our own encoding", encoded.substr(kFrameHeaderSize), 3},
        {"Turkish text and escapes",
         result(table(kText, R"(["İĞÜŞÖÇ ığüşöç"],["\u0130stanbul \u011fü\u015f"],["\"\\\/\b\f\n\r\t"],)"
                             R"(["\ud83d\ude97 araç"],["\u0000"],[""],[null],[")" + longEscaped + R"("])")),
         1},
        {"escaped decimals and blobs",
         result(table(R"({"name":"T","type":"currency"},{"name":"B","type":"blob"})",
                      R"(["\u0031\u0032.5","\u0041b"],["-0.0001",""])")),
         1},
        {"large numbers",
         result(table(kInt64 + "," + kReal + R"(,{"name":"K","type":"int16"},{"name":"O","type":"int32"})",
                      R"([-9223372036854775808,18446744073709551615,-32768,-2147483648],)"
                      R"([9223372036854775807,-0.0,32767,2147483647],)"
                      R"([0,1e308,0,0],[-0,5e-324,null,null],[1,-9223372036854775808,1,1])")),
         1},
        {"keys in escapes, members the table does not use",
         R"({"op":"result","v\u0061lues":[{"t\u0061ble":{"meta":{"a":[1,{"b":[2]}],"c":"\n"},"co\u006cumns":[)" +
             kText + R"(],"x":"y","rows":[["a"]],"z":null}}]})",
         1},
        {"tables among other values",
         result(R"({"string":"a"},)" + table(kInt64, "[1],[2]") + R"(,null,{"datapacket":{"columns":[],"rows":[[]]}})"),
         2},
        {"a table-like object inside a json value stays a document",
         result(R"({"json":[{"table":{"columns":[],"rows":[]}},{"values":[{"table":1}]}]},)" + table(kInt64, "[3]")),
         1},
        {"values below the top level are not the list",
         R"({"op":"result","x":{"values":[{"table":7}]},"values":[)" + table(kInt64, "[4]") + "]}", 1},
        {"deep nesting beside a table",
         result(R"({"json":[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]},)" + table(kInt64, "[5]")), 1},
        {"the last of repeated lists counts",
         R"({"op":"result","values":[)" + table(kInt64, "[1]") + R"(],"values":[)" + table(kInt64, "[2]") + "]}", 2},
        {"the last of repeated tables in one value counts",
         result(R"({"table":{"columns":[)" + kInt64 + R"(],"rows":[[1]]},"table":{"columns":[)" + kInt64 +
                R"(],"rows":[[2]]}})"),
         2},
        {"a table beside another key", result(R"({"table":{"columns":[],"rows":[]},"int32":1})"), 1},
        {"a table in a call", R"({"op":"call","command":"X","params":[)" + table(kInt64, "[1]") + "]}", 1},
        {"an error answer", R"({"op":"error","message":"Sepet bulunamadı","values":[)" + table(kInt64, "[1]") + "]}",
         1},
    };
    for (const auto& c : cases) expectAgreement(c);
}

TEST(EnvelopeReader, LeavesWhatItDoesNotTakeOnToTheDocumentReader)
{
    const Case cases[] = {
        {"rows before columns", R"({"op":"result","values":[{"table":{"rows":[[1]],"columns":[)" + kInt64 + "]}}]}",
         0},
        {"columns twice", R"({"op":"result","values":[{"table":{"columns":[],"columns":[)" + kInt64 +
                              R"(],"rows":[[1]]}}]})",
         0},
        {"rows twice", R"({"op":"result","values":[{"table":{"columns":[)" + kInt64 + R"(],"rows":[],"rows":[[1]]}}]})",
         0},
        {"table not an object", result(R"({"table":[]})"), 0},
        {"table a number", result(R"({"table":0})"), 0},
        {"table a string", result(R"({"table":"\u0030"})"), 0},
        {"no rows", result(R"({"table":{"columns":[]}})"), 0},
        {"no columns", result(R"({"table":{"rows":[]}})"), 0},
        {"columns not a list", result(R"({"table":{"columns":{},"rows":[]}})"), 0},
        {"rows not a list", result(R"({"table":{"columns":[],"rows":{}}})"), 0},
        {"a row not a list", result(table(kInt64, "{}")), 0},
        {"a row a number", result(table(kInt64, "1")), 0},
        {"row too short", result(table(kInt64, "[]")), 0},
        {"row too long", result(table(kInt64, "[1,2]")), 0},
        {"a later row wrong", result(table(kInt64, "[1],[2],[3,4]")), 0},
        {"row too short after a bad cell", result(table(kInt64 + "," + kInt64, R"(["x"])")), 0},
        {"object in a cell", result(table(kText, "[{}]")), 0},
        {"list in a cell", result(table(kText, "[[]]")), 0},
        {"text in an int column", result(table(kInt64, R"(["1"])")), 0},
        {"bool in a text column", result(table(kText, "[true]")), 0},
        {"number in a text column", result(table(kText, "[1]")), 0},
        {"text in a flag column", result(table(R"({"name":"B","type":"boolean"})", R"(["true"])")), 0},
        {"fraction in an int column", result(table(kInt64, "[1.0]")), 0},
        {"over int64", result(table(kInt64, "[9223372036854775808]")), 0},
        {"a real beyond a double", result(table(kReal, "[1e400]")), 0},
        {"zero with a huge exponent", result(table(kReal, "[0e316]")), 0},
        {"a huge real outside tables", result(R"({"double":-1e999})"), 0},
        {"over int32", result(table(R"({"name":"A","type":"int32"})", "[2147483648]")), 0},
        {"under int16", result(table(R"({"name":"A","type":"int16"})", "[-32769]")), 0},
        {"five decimals", result(table(R"({"name":"A","type":"currency"})", R"(["1.00001"])")), 0},
        {"number for a decimal", result(table(R"({"name":"A","type":"bcd"})", "[1]")), 0},
        {"bad hex", result(table(R"({"name":"A","type":"blob"})", R"(["zz"])")), 0},
        {"unknown column type", result(table(R"({"name":"A","type":"money"})", "")), 0},
        {"column without a name", result(table(R"({"type":"int32"})", "")), 0},
        {"negative size", result(table(R"({"name":"A","type":"int32","size":-1})", "")), 0},
        {"a column a string", result(table(R"("A")", "")), 0},
        {"a bad value before a good table", result(R"({"int32":"x"},)" + table(kInt64, "[1]")), 1},
        {"a good table before a bad one", result(table(kInt64, "[1]") + "," + table(kInt64, R"(["x"])")), 0},
        {"broken inside a table", R"({"op":"result","values":[{"table":{"columns":[],"rows":[[)", 0},
        {"broken after a table", result(table(kInt64, "[1]")) + ",", 0},
        {"text after the object", result(table(kInt64, "[1]")) + " x", 0},
        {"too deep", result(R"({"json":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})"), 0},
        {"too deep inside a table", result(R"({"table":{"x":[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]],"columns":[],"rows":[]}})"), 0},
        {"a list, not an object", std::string("[").append(table(kInt64, "[1]")).append("]"), 0},
        {"no op", R"({"values":[]})", 0},
        {"values not a list", R"({"op":"result","values":{"table":{"columns":[],"rows":[]}}})", 0},
    };
    for (const auto& c : cases) expectAgreement(c);
}
