// The first sheet of an .xlsx workbook as records: the workbook is a zip of XML parts
// (minizip), read with expat; the sheet streams through the parser a piece at a time, so a
// large sheet never sits in memory whole. Shared strings, which cells point into, are read
// first.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <expat.h>
#include <minizip/unzip.h>

#include "records/record_reader.hpp"

namespace durnak::server::records {

namespace {

constexpr std::size_t kPiece = 64 * 1024;

// The name without its namespace prefix: "x:row" and "row" are the same element.
std::string_view localName(const char* name)
{
    std::string_view n(name);
    const auto colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

const char* attribute(const char** attributes, std::string_view name)
{
    for (int i = 0; attributes[i]; i += 2)
        if (localName(attributes[i]) == name) return attributes[i + 1];
    return nullptr;
}

// Expat with handlers as functions; fed a piece at a time.
class XmlParser {
public:
    std::function<void(std::string_view, const char**)> start;
    std::function<void(std::string_view)> end;
    std::function<void(std::string_view)> text;

    XmlParser() : parser_(XML_ParserCreate("UTF-8"))
    {
        if (!parser_) throw RecordFileError("XML okuyucusu açılamadı");
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(
            parser_,
            [](void* self, const char* name, const char** attributes) {
                auto* p = static_cast<XmlParser*>(self);
                if (p->start) p->start(localName(name), attributes);
            },
            [](void* self, const char* name) {
                auto* p = static_cast<XmlParser*>(self);
                if (p->end) p->end(localName(name));
            });
        XML_SetCharacterDataHandler(parser_, [](void* self, const char* s, int len) {
            auto* p = static_cast<XmlParser*>(self);
            if (p->text) p->text(std::string_view(s, static_cast<std::size_t>(len)));
        });
    }
    ~XmlParser() { XML_ParserFree(parser_); }
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    void feed(std::string_view data, bool last, const std::string& part)
    {
        if (XML_Parse(parser_, data.data(), static_cast<int>(data.size()), last) == XML_STATUS_ERROR)
            throw RecordFileError("xlsx dosyası bozuk (" + part + ", satır " +
                                  std::to_string(XML_GetCurrentLineNumber(parser_)) +
                                  "): " + XML_ErrorString(XML_GetErrorCode(parser_)));
    }

private:
    XML_Parser parser_;
};

// The zip archive of the workbook and the part being read from it.
class Workbook {
public:
    explicit Workbook(const std::filesystem::path& file) : zip_(unzOpen64(file.string().c_str()))
    {
        if (!zip_) throw RecordFileError("xlsx dosyası açılamadı (bozuk ya da xlsx değil): " + file.string());
    }
    ~Workbook()
    {
        if (open_) unzCloseCurrentFile(zip_);
        unzClose(zip_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Opens a part for reading; false when the workbook has none by that name.
    bool open(const std::string& part, std::uint64_t* size = nullptr)
    {
        if (open_) unzCloseCurrentFile(zip_);
        open_ = false;
        if (unzLocateFile(zip_, part.c_str(), 0) != UNZ_OK) return false;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip_) != UNZ_OK)
            throw RecordFileError("xlsx dosyası bozuk: " + part + " okunamadı");
        if (size) *size = info.uncompressed_size;
        open_ = true;
        return true;
    }

    // The next piece of the open part; empty at its end.
    std::string read()
    {
        std::string piece(kPiece, '\0');
        const int n = unzReadCurrentFile(zip_, piece.data(), static_cast<unsigned>(piece.size()));
        if (n < 0) throw RecordFileError("xlsx dosyası bozuk: sıkıştırılmış veri okunamadı");
        piece.resize(static_cast<std::size_t>(n));
        return piece;
    }

    // A whole part through `parser`; false when there is none.
    bool parse(const std::string& part, XmlParser& parser)
    {
        if (!open(part)) return false;
        for (std::string piece = read();; piece = read()) {
            parser.feed(piece, piece.empty(), part);
            if (piece.empty()) return true;
        }
    }

private:
    unzFile zip_;
    bool open_ = false;
};

// The part of the workbook's first sheet, by the workbook's own list and its relations.
std::string firstSheetPart(Workbook& book)
{
    std::string relation;
    XmlParser sheets;
    sheets.start = [&](std::string_view name, const char** attributes) {
        if (name == "sheet" && relation.empty())
            if (const char* id = attribute(attributes, "id")) relation = id;
    };
    if (!book.parse("xl/workbook.xml", sheets)) throw RecordFileError("xlsx dosyasında çalışma kitabı yok");
    std::string target;
    XmlParser relations;
    relations.start = [&](std::string_view name, const char** attributes) {
        const char* id = attribute(attributes, "Id");
        if (name == "Relationship" && id && id == relation)
            if (const char* t = attribute(attributes, "Target")) target = t;
    };
    book.parse("xl/_rels/workbook.xml.rels", relations);
    if (target.empty()) return "xl/worksheets/sheet1.xml";
    return target.front() == '/' ? target.substr(1) : "xl/" + target;
}

// Each <si>: the text of its <t> elements, phonetic hints (<rPh>) left out.
std::vector<std::string> sharedStrings(Workbook& book)
{
    std::vector<std::string> strings;
    bool inText = false;
    int phonetic = 0;
    XmlParser parser;
    parser.start = [&](std::string_view name, const char**) {
        if (name == "si") strings.emplace_back();
        if (name == "rPh") ++phonetic;
        if (name == "t") inText = phonetic == 0;
    };
    parser.end = [&](std::string_view name) {
        if (name == "rPh") --phonetic;
        if (name == "t") inText = false;
    };
    parser.text = [&](std::string_view s) {
        if (inText && !strings.empty()) strings.back() += s;
    };
    book.parse("xl/sharedStrings.xml", parser);
    return strings;
}

// "BC12" -> 54 (A is 0); -1 without letters.
long columnOf(std::string_view reference)
{
    long column = 0;
    std::size_t i = 0;
    for (; i < reference.size() && reference[i] >= 'A' && reference[i] <= 'Z'; ++i)
        column = column * 26 + (reference[i] - 'A' + 1);
    return i == 0 || column > 16384 ? -1 : column - 1;
}

std::string columnName(std::size_t column)
{
    std::string name;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

struct Row {
    std::size_t number = 0;
    std::map<std::size_t, std::string> cells;
    std::set<std::size_t> numbers;  // columns whose cell is a number, not a text
};

// A number cell as the JSON number it is: "2.5" in the sheet's XML is two and a half whatever
// the reader's locale, and must not meet the rules for amounts typed as text.
boost::json::value numberCell(const std::string& text)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    std::int64_t whole = 0;
    if (const auto [at, ec] = std::from_chars(begin, end, whole); ec == std::errc() && at == end) return whole;
    double value = 0;
    if (const auto [at, ec] = std::from_chars(begin, end, value); ec == std::errc() && at == end && std::isfinite(value))
        return value;
    return boost::json::string(text);
}

class XlsxRecords : public RecordReader {
public:
    explicit XlsxRecords(const std::filesystem::path& file) : book_(file)
    {
        const std::string sheet = firstSheetPart(book_);
        strings_ = sharedStrings(book_);
        sheet_ = sheet;
        if (!book_.open(sheet, &total_)) throw RecordFileError("xlsx dosyasında sayfa yok: " + sheet);
        listen();
        std::optional<Row> header;
        while (!header && (header = nextRow())) {
            bool empty = true;
            for (const auto& [column, text] : header->cells) empty = empty && text.empty();
            if (empty) header.reset();
        }
        if (!header) throw RecordFileError("ilk sayfada başlık satırı yok");
        std::set<std::string> seen;
        for (const auto& [column, text] : header->cells) {
            const auto first = text.find_first_not_of(" \t");
            if (first == std::string::npos) continue;
            const std::string name = text.substr(first, text.find_last_not_of(" \t") - first + 1);
            if (!seen.insert(name).second) throw RecordFileError("başlıkta aynı sütun iki kez var: " + name);
            columns_[column] = name;
        }
    }

    std::optional<Record> next() override
    {
        while (auto row = nextRow()) {
            bool empty = true;
            for (const auto& [column, text] : row->cells) empty = empty && text.empty();
            if (empty) continue;
            Record record;
            record.line = row->number;
            for (const auto& [column, name] : columns_) record.fields[name] = "";
            for (const auto& [column, text] : row->cells) {
                const auto it = columns_.find(column);
                if (it != columns_.end()) {
                    if (row->numbers.count(column) && !text.empty()) record.fields[it->second] = numberCell(text);
                    else record.fields[it->second] = text;
                } else if (!text.empty()) {
                    record.fields.clear();
                    record.error = "başlığı olmayan sütunda değer var: " + columnName(column) +
                                   std::to_string(row->number);
                    break;
                }
            }
            return record;
        }
        return std::nullopt;
    }

    std::uint64_t bytesRead() const override { return read_; }
    std::uint64_t bytesTotal() const override { return total_; }
    std::vector<std::string> columns() const override
    {
        std::vector<std::string> named;
        for (const auto& [column, name] : columns_) named.push_back(name);
        return named;
    }

private:
    void listen()
    {
        parser_.start = [this](std::string_view name, const char** attributes) {
            if (name == "row") {
                row_ = Row{};
                const char* r = attribute(attributes, "r");
                row_.number = r ? std::strtoul(r, nullptr, 10) : lastRow_ + 1;
                nextColumn_ = 0;
            } else if (name == "c") {
                const char* r = attribute(attributes, "r");
                const long column = r ? columnOf(r) : -1;
                column_ = column >= 0 ? static_cast<std::size_t>(column) : nextColumn_;
                nextColumn_ = column_ + 1;
                const char* t = attribute(attributes, "t");
                type_ = t ? t : "n";
                value_.clear();
            } else if (name == "v" || name == "t") {
                inValue_ = true;
            }
        };
        parser_.end = [this](std::string_view name) {
            if (name == "v" || name == "t") {
                inValue_ = false;
            } else if (name == "c") {
                row_.cells[column_] = cellText();
                if (type_ == "n") row_.numbers.insert(column_);
            } else if (name == "row") {
                lastRow_ = row_.number;
                ready_.push_back(std::move(row_));
            }
        };
        parser_.text = [this](std::string_view s) {
            if (inValue_) value_ += s;
        };
    }

    std::string cellText() const
    {
        if (type_ == "s") {
            const auto index = std::strtoul(value_.c_str(), nullptr, 10);
            return index < strings_.size() ? strings_[index] : std::string();
        }
        return value_;  // numbers as written, inline and formula strings, 1/0 for true/false
    }

    std::optional<Row> nextRow()
    {
        while (ready_.empty() && !ended_) {
            const std::string piece = book_.read();
            read_ += piece.size();
            ended_ = piece.empty();
            parser_.feed(piece, ended_, sheet_);
        }
        if (ready_.empty()) return std::nullopt;
        Row row = std::move(ready_.front());
        ready_.pop_front();
        return row;
    }

    Workbook book_;
    std::vector<std::string> strings_;
    std::string sheet_;
    std::map<std::size_t, std::string> columns_;
    XmlParser parser_;
    std::deque<Row> ready_;
    Row row_;
    std::size_t lastRow_ = 0, column_ = 0, nextColumn_ = 0;
    std::string type_, value_;
    bool inValue_ = false, ended_ = false;
    std::uint64_t read_ = 0, total_ = 0;
};

} // namespace

std::unique_ptr<RecordReader> xlsxRecords(const std::filesystem::path& file)
{
    return std::make_unique<XlsxRecords>(file);
}

} // namespace durnak::server::records
