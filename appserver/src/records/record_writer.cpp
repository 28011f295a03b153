#include "records/record_writer.hpp"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include <boost/json/serialize.hpp>
#include <xlsxwriter.h>

#include "records/record_reader.hpp"

namespace durnak::server::records {

namespace {

std::string csvField(const std::string& text)
{
    if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A file with ";" between fields is for Turkish Excel, which reads "1234,5" as a number and
// "1234.5" as text (or a date); our own readers take the comma too.
std::string decimalComma(std::string text)
{
    for (char& c : text)
        if (c == '.') c = ',';
    return text;
}

class CsvWriter : public RecordWriter {
public:
    CsvWriter(const std::vector<std::string>& columns, std::ostream& out) : out_(out)
    {
        out_ << "\xEF\xBB\xBF";
        line(columns);
    }
    void write(const std::vector<Cell>& cells, const boost::json::object&) override
    {
        std::vector<std::string> texts;
        for (const auto& c : cells) texts.push_back(c.number ? decimalComma(c.text) : c.text);
        line(texts);
    }
    void close() override
    {
        out_.flush();
        if (!out_) throw std::runtime_error("dosyaya yazılamadı");
    }

private:
    void line(const std::vector<std::string>& fields)
    {
        for (std::size_t i = 0; i < fields.size(); ++i) out_ << (i ? ";" : "") << csvField(fields[i]);
        out_ << "\r\n";
    }
    std::ostream& out_;
};

class NdjsonWriter : public RecordWriter {
public:
    explicit NdjsonWriter(std::ostream& out) : out_(out) {}
    void write(const std::vector<Cell>&, const boost::json::object& whole) override
    {
        out_ << boost::json::serialize(whole) << "\n";
    }
    void close() override
    {
        out_.flush();
        if (!out_) throw std::runtime_error("dosyaya yazılamadı");
    }

private:
    std::ostream& out_;
};

class XlsxWriter : public RecordWriter {
public:
    XlsxWriter(const std::vector<std::string>& columns, const std::filesystem::path& file, const std::string& sheetName)
    {
        // Rows go to the file as they come instead of staying in memory to the end.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        book_ = workbook_new_opt(file.string().c_str(), &options);
        if (!book_) throw std::runtime_error("xlsx dosyası oluşturulamadı: " + file.string());
        sheet_ = workbook_add_worksheet(book_, sheetName.c_str());
        for (std::size_t c = 0; c < columns.size(); ++c)
            worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(c), columns[c].c_str(), nullptr);
    }
    ~XlsxWriter() override
    {
        if (book_) workbook_close(book_);
    }
    void write(const std::vector<Cell>& cells, const boost::json::object&) override
    {
        ++row_;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const auto column = static_cast<lxw_col_t>(c);
            if (cells[c].number)
                worksheet_write_number(sheet_, row_, column, std::strtod(cells[c].text.c_str(), nullptr), nullptr);
            else if (!cells[c].text.empty())
                worksheet_write_string(sheet_, row_, column, cells[c].text.c_str(), nullptr);
        }
    }
    void close() override
    {
        const lxw_error error = workbook_close(book_);
        book_ = nullptr;
        if (error != LXW_NO_ERROR) throw std::runtime_error(std::string("xlsx dosyası yazılamadı: ") + lxw_strerror(error));
    }

private:
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_row_t row_ = 0;
};

} // namespace

std::unique_ptr<RecordWriter> recordWriter(FileFormat format, std::vector<std::string> columns, std::ostream& out,
                                           const std::filesystem::path& file, const std::string& sheetName)
{
    switch (format) {
    case FileFormat::Csv: return std::make_unique<CsvWriter>(columns, out);
    case FileFormat::Ndjson: return std::make_unique<NdjsonWriter>(out);
    case FileFormat::Xlsx: return std::make_unique<XlsxWriter>(columns, file, sheetName);
    }
    throw std::invalid_argument("bilinmeyen dosya biçimi");
}

std::string numberText(double value)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

} // namespace durnak::server::records
