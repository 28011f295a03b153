#include "records/record_reader.hpp"

#include <fstream>
#include <set>
#include <vector>

#include <boost/json/parse.hpp>

#include "records/text_encoding.hpp"
#include "text.hpp"

namespace durnak::server::records {

namespace {

namespace json = boost::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Lines of a stream, counted, without their line ends and byte order mark.
class Lines {
public:
    explicit Lines(std::unique_ptr<std::istream> in) : in_(std::move(in)) {}

    bool next(std::string& line)
    {
        if (!std::getline(*in_, line)) return false;
        read_ += line.size() + 1;
        if (number_++ == 0 && std::string_view(line).starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    std::size_t number() const { return number_; }
    std::uint64_t read() const { return read_; }

private:
    std::unique_ptr<std::istream> in_;
    std::size_t number_ = 0;
    std::uint64_t read_ = 0;
};

bool blank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// The header's separator: whichever of ";" "," and tab it holds most outside quotes.
char separatorOf(std::string_view header)
{
    std::size_t semicolons = 0, commas = 0, tabs = 0;
    bool quoted = false;
    for (const char c : header) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        semicolons += c == ';';
        commas += c == ',';
        tabs += c == '\t';
    }
    if (tabs > semicolons && tabs > commas) return '\t';
    return semicolons >= commas && semicolons > 0 ? ';' : ',';
}

class CsvRecords : public RecordReader {
public:
    CsvRecords(std::unique_ptr<std::istream> in, std::uint64_t total) : lines_(std::move(in)), total_(total)
    {
        std::string header;
        bool found = false;
        while (!found && lines_.next(header)) found = !blank(header);
        if (!found) throw RecordFileError("dosyada başlık satırı yok");
        separator_ = separatorOf(header);
        std::vector<std::string> names;
        if (!fields(asUtf8(header), names)) throw RecordFileError("başlık satırında kapanmamış tırnak var");
        std::set<std::string> seen;
        for (auto& name : names) {
            name = std::string(server::trimmed(name, " \t"));
            if (!name.empty() && !seen.insert(name).second)
                throw RecordFileError("başlıkta aynı sütun iki kez var: " + name);
            columns_.push_back(name);
        }
    }

    std::optional<Record> next() override
    {
        std::string line;
        while (lines_.next(line)) {
            Record record;
            record.line = lines_.number();
            std::string text = asUtf8(line);
            std::vector<std::string> values;
            // A quoted field may go on over the following lines.
            bool whole = fields(text, values);
            while (!whole && lines_.next(line)) {
                text += "\n" + asUtf8(line);
                whole = fields(text, values);
            }
            bool empty = true;
            for (const auto& v : values) empty = empty && v.empty();
            if (empty && whole) continue;
            if (!whole) {
                record.error = "kapanmamış tırnak: satır dosyanın sonuna kadar sürüyor";
            } else {
                // Empty fields after the last column (a separator too many) do no harm.
                while (values.size() > columns_.size() && values.back().empty()) values.pop_back();
                if (values.size() != columns_.size()) {
                    record.error = "alan sayısı " + std::to_string(values.size()) + ", başlıktaki sütun sayısı " +
                                   std::to_string(columns_.size());
                } else {
                    for (std::size_t i = 0; i < values.size(); ++i)
                        if (!columns_[i].empty()) record.fields[columns_[i]] = values[i];
                }
            }
            return record;
        }
        return std::nullopt;
    }

    std::uint64_t bytesRead() const override { return lines_.read(); }
    std::uint64_t bytesTotal() const override { return total_; }
    std::vector<std::string> columns() const override
    {
        std::vector<std::string> named;
        for (const auto& c : columns_)
            if (!c.empty()) named.push_back(c);
        return named;
    }

private:
    // The fields of `text`; false when a quote is still open at its end.
    bool fields(std::string_view text, std::vector<std::string>& out) const
    {
        out.clear();
        std::string field;
        bool quoted = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    field += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == separator_) {
                out.push_back(std::move(field));
                field.clear();
            } else {
                field += c;
            }
        }
        out.push_back(std::move(field));
        return !quoted;
    }

    Lines lines_;
    std::uint64_t total_;
    char separator_ = ';';
    std::vector<std::string> columns_;
};

class NdjsonRecords : public RecordReader {
public:
    NdjsonRecords(std::unique_ptr<std::istream> in, std::uint64_t total) : lines_(std::move(in)), total_(total) {}

    std::optional<Record> next() override
    {
        std::string line;
        while (lines_.next(line)) {
            if (blank(line)) continue;
            Record record;
            record.line = lines_.number();
            boost::system::error_code ec;
            auto value = json::parse(asUtf8(line), ec);
            if (ec)
                record.error = "geçersiz JSON: " + ec.message();
            else if (!value.is_object())
                record.error = "satır bir JSON nesnesi değil";
            else
                record.fields = std::move(value.as_object());
            return record;
        }
        return std::nullopt;
    }

    std::uint64_t bytesRead() const override { return lines_.read(); }
    std::uint64_t bytesTotal() const override { return total_; }

private:
    Lines lines_;
    std::uint64_t total_;
};

std::string lowerExtension(const std::filesystem::path& file)
{
    std::string ext = file.extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::unique_ptr<std::istream> openFile(const std::filesystem::path& file)
{
    auto in = std::make_unique<std::ifstream>(file, std::ios::binary);
    if (!*in) throw RecordFileError("dosya açılamadı: " + file.string());
    return in;
}

std::uint64_t sizeOf(const std::filesystem::path& file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
}

} // namespace

FileFormat formatOf(const std::filesystem::path& file)
{
    const std::string ext = lowerExtension(file);
    if (ext == ".csv" || ext == ".txt") return FileFormat::Csv;
    if (ext == ".ndjson" || ext == ".jsonl") return FileFormat::Ndjson;
    if (ext == ".xlsx") return FileFormat::Xlsx;
    std::ifstream in(file, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (head == std::string("PK\x03\x04", 4)) return FileFormat::Xlsx;
    const auto first = head.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && head[first] == '{') return FileFormat::Ndjson;
    return FileFormat::Csv;
}

std::unique_ptr<RecordReader> openRecords(const std::filesystem::path& file)
{
    return openRecords(file, formatOf(file));
}

std::unique_ptr<RecordReader> openRecords(const std::filesystem::path& file, FileFormat format)
{
    switch (format) {
    case FileFormat::Csv: return csvRecords(openFile(file), sizeOf(file));
    case FileFormat::Ndjson: return ndjsonRecords(openFile(file), sizeOf(file));
    case FileFormat::Xlsx: return xlsxRecords(file);
    }
    throw RecordFileError("bilinmeyen dosya biçimi");
}

std::unique_ptr<RecordReader> csvRecords(std::unique_ptr<std::istream> in, std::uint64_t total)
{
    return std::make_unique<CsvRecords>(std::move(in), total);
}

std::unique_ptr<RecordReader> ndjsonRecords(std::unique_ptr<std::istream> in, std::uint64_t total)
{
    return std::make_unique<NdjsonRecords>(std::move(in), total);
}

} // namespace durnak::server::records
