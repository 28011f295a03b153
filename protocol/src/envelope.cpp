/*
 * Encodes and decodes protocol messages: a JSON envelope frame, optionally followed by raw
 * attachment frames carrying stream bytes. Each value is written as a single-key object that names
 * its type. A stream becomes a length and a frame index into the attachments, and the envelope
 * carries their count under "attachments". encodeCall and encodeResult write the envelope as text,
 * writing tables directly and patching the frame length in at the end. readEnvelope first tries
 * the parser that builds tables while reading, and falls back to a plain JSON parse. MessageReader
 * gathers the attachment frames before decodeCall or decodeResult turn the lists back into values.
 */
#include "durnak/protocol/envelope.hpp"

#include <cmath>
#include <limits>

#include <boost/json.hpp>

#include "durnak/protocol/error.hpp"
#include "envelope_parser.hpp"
#include "json_writer.hpp"
#include "table_json.hpp"

namespace json = boost::json;

namespace durnak::protocol {

namespace {

double finite(double v)
{
    // JSON cannot hold NaN or infinity, so such a double is refused before it is written.
    if (!std::isfinite(v)) throw ProtocolError("Sayı değeri sonlu olmalı");
    return v;
}

// The document form of a table, for callers that want one; messages write tables as text.
json::object tableToJson(const Table& t)
{
    // Written with the same text writer that messages use and parsed back, so the document form
    // matches the wire form.
    std::string text;
    detail::writeTable(text, t);
    return json::parse(text).as_object();
}

json::object recordToJson(const Record& r)
{
    return json::object{{"type", r.type}, {"id", 1}, {"fields", r.fields}};
}

Record recordFromJson(const json::value& v)
{
    const auto* o = v.if_object();
    const json::value* type = o ? o->if_contains("type") : nullptr;
    const json::value* fields = o ? o->if_contains("fields") : nullptr;
    // Other members of the record object are ignored. The fields object is taken as given.
    if (!type || !type->is_string() || !fields || !fields->is_object())
        throw ProtocolError("Kayıt nesnesi type ve fields taşımalı");
    return Record{std::string(type->get_string()), fields->get_object()};
}

std::int32_t int32FromJson(const json::value& v)
{
    // Only values stored as int64 pass. A double such as 5.0 is refused, and so is 2147483648,
    // which is out of range.
    if (!v.is_int64() || v.get_int64() < std::numeric_limits<std::int32_t>::min() ||
        v.get_int64() > std::numeric_limits<std::int32_t>::max())
        throw ProtocolError("int32 değeri geçersiz");
    return static_cast<std::int32_t>(v.get_int64());
}

} // namespace

json::value valueToJson(const Value& value, std::vector<std::string>& attachments)
{
    return std::visit(
        [&](const auto& v) -> json::value {
            using V = std::decay_t<decltype(v)>;
            // Null is written as JSON null; every other kind becomes a single-key object.
            if constexpr (std::is_same_v<V, Null>) return nullptr;
            else if constexpr (std::is_same_v<V, std::string>) return json::object{{"string", v}};
            else if constexpr (std::is_same_v<V, std::int32_t>) return json::object{{"int32", v}};
            else if constexpr (std::is_same_v<V, std::int64_t>) return json::object{{"int64", v}};
            else if constexpr (std::is_same_v<V, double>) return json::object{{"double", finite(v)}};
            else if constexpr (std::is_same_v<V, bool>) return json::object{{"boolean", v}};
            else if constexpr (std::is_same_v<V, Table>) return json::object{{"table", tableToJson(v)}};
            else if constexpr (std::is_same_v<V, DataPacket>)
                return json::object{{"datapacket", tableToJson(v.table)}};
            else if constexpr (std::is_same_v<V, Stream>) {
                // Checked before pushing, so a message never holds more than kMaxAttachments
                // streams.
                if (attachments.size() >= kMaxAttachments) throw ProtocolError("Bir mesajda çok fazla akış var");
                // The frame index is the stream's position among the attachments, in writing
                // order: the first stream gets frame 0, the second frame 1.
                const auto index = attachments.size();
                attachments.push_back(v.bytes);
                return json::object{
                    {"stream", json::object{{"length", static_cast<std::int64_t>(v.bytes.size())},
                                            {"frame", static_cast<std::int64_t>(index)}}}};
            } else if constexpr (std::is_same_v<V, json::array>) return json::object{{"json", v}};
            else return json::object{{"record", recordToJson(v)}};
        },
        value.storage());
}

namespace {

// A table value: decoded already while its frame was read (its place holds its index in
// `decoded`), or from the document.
Table takeTable(const json::value& v, std::vector<Table>& decoded)
{
    // An in-range int64 is the index of a table already built by the streaming parser. It is moved
    // out, so each index serves one value. Anything else, including an out-of-range number, is
    // parsed as a table document.
    if (v.is_int64() && v.get_int64() >= 0 && static_cast<std::uint64_t>(v.get_int64()) < decoded.size())
        return std::move(decoded[static_cast<std::size_t>(v.get_int64())]);
    return detail::tableFromJson(v);
}

Value valueFromJson(const json::value& j, std::vector<std::string>& attachments, std::vector<Table>& decoded)
{
    if (j.is_null()) return Null{};
    const auto* o = j.if_object();
    // Exactly one key is required: {} and two-key objects are refused.
    if (!o || o->size() != 1) throw ProtocolError("Değer tek anahtarlı bir nesne ya da null olmalı");
    const auto& [key, v] = *o->begin();
    if (key == "string") {
        if (!v.is_string()) throw ProtocolError("string değeri geçersiz");
        return std::string(v.get_string());
    }
    if (key == "int32") return int32FromJson(v);
    if (key == "int64") {
        if (!v.is_int64()) throw ProtocolError("int64 değeri geçersiz");
        return v.get_int64();
    }
    if (key == "double") {
        if (!v.is_number()) throw ProtocolError("double değeri geçersiz");
        // Any JSON number is accepted here, integers included: {"double":3} gives 3.0.
        return v.to_number<double>();
    }
    if (key == "boolean") {
        if (!v.is_bool()) throw ProtocolError("boolean değeri geçersiz");
        return v.get_bool();
    }
    if (key == "table") return takeTable(v, decoded);
    if (key == "datapacket") return DataPacket{takeTable(v, decoded)};
    if (key == "json") {
        if (!v.is_array()) throw ProtocolError("json değeri dizi olmalı");
        return v.get_array();
    }
    if (key == "record") return recordFromJson(v);
    if (key == "stream") {
        const auto* s = v.if_object();
        const json::value* length = s ? s->if_contains("length") : nullptr;
        const json::value* frame = s ? s->if_contains("frame") : nullptr;
        if (!length || !length->is_int64() || !frame || !frame->is_int64())
            throw ProtocolError("stream değeri length ve frame taşımalı");
        const auto index = frame->get_int64();
        // The frame must be among the attachments received with this envelope.
        if (index < 0 || static_cast<std::uint64_t>(index) >= attachments.size())
            throw ProtocolError("stream değerinin çerçevesi yok");
        std::string& bytes = attachments[static_cast<std::size_t>(index)];
        // The declared length must equal the received frame's size. This catches frames attached
        // in the wrong order or count.
        if (static_cast<std::int64_t>(bytes.size()) != length->get_int64())
            throw ProtocolError("stream uzunluğu bildirilenden farklı");
        // The bytes are moved into the value rather than copied.
        return Stream{std::move(bytes)};
    }
    throw ProtocolError("Bilinmeyen değer türü: " + std::string(key));
}

} // namespace

Value valueFromJson(const json::value& j, std::vector<std::string>& attachments)
{
    // With no pre-built tables, every table value is parsed from its document form.
    std::vector<Table> none;
    return valueFromJson(j, attachments, none);
}

// A missing or non-text op gives an empty view instead of throwing.
std::string_view Envelope::op() const { return optionalString("op"); }

std::string_view Envelope::stringField(std::string_view key) const
{
    const auto* v = json.if_contains(key);
    if (!v || !v->is_string()) throw ProtocolError("Mesaj alanı eksik ya da metin değil: " + std::string(key));
    // The view points into the envelope's document and is valid only while the envelope lives.
    return v->get_string();
}

std::string_view Envelope::optionalString(std::string_view key) const
{
    const auto* v = json.if_contains(key);
    return v && v->is_string() ? std::string_view(v->get_string()) : std::string_view();
}

std::int64_t Envelope::intField(std::string_view key) const
{
    const auto* v = json.if_contains(key);
    // A number above the int64 maximum is stored as uint64 and refused here, as is any double.
    if (!v || !v->is_int64()) throw ProtocolError("Mesaj alanı eksik ya da sayı değil: " + std::string(key));
    return v->get_int64();
}

std::string encodeEnvelope(const json::object& envelope, const std::vector<std::string>& attachments)
{
    if (attachments.size() > kMaxAttachments) throw ProtocolError("Bir mesajda çok fazla akış var");
    std::string out;
    if (attachments.empty()) {
        appendFrame(out, json::serialize(envelope));
    } else {
        // The count is added to a copy, leaving the caller's object unchanged. Without attachments
        // no count is written, and the reader then takes zero.
        json::object withCount = envelope;
        withCount["attachments"] = static_cast<std::int64_t>(attachments.size());
        appendFrame(out, json::serialize(withCount));
    }
    // Attachment frames follow the envelope in index order, so frame n is the n-th frame after it.
    for (const auto& a : attachments) appendFrame(out, a);
    return out;
}

namespace {

// Values are written as text directly; only the small parts go through the JSON document.
void writeValue(std::string& out, const Value& value, std::vector<std::string>& attachments)
{
    // Tables and data packets go straight into the buffer, which avoids building a document for
    // them. Other values go through valueToJson, which also collects the stream bytes.
    if (const auto* t = std::get_if<Table>(&value.storage())) {
        out.append("{\"table\":");
        detail::writeTable(out, *t);
        out.push_back('}');
    } else if (const auto* p = std::get_if<DataPacket>(&value.storage())) {
        out.append("{\"datapacket\":");
        detail::writeTable(out, p->table);
        out.push_back('}');
    } else {
        out.append(json::serialize(valueToJson(value, attachments)));
    }
}

// A generous guess of a table's JSON size, so the message buffer is allocated once.
std::size_t estimatedJsonSize(const Table& t)
{
    // A table of 1000 rows and 5 columns adds 40,000 + 256 bytes to its memoryBytes.
    return t.memoryBytes() + t.rowCount() * t.columnCount() * 8 + 256;
}

void encodeValues(std::string& out, std::string_view head, const std::vector<Value>& values)
{
    // Only tables are estimated; other values grow the buffer as needed.
    std::size_t estimate = head.size() + 64;
    for (const auto& v : values) {
        if (const auto* t = std::get_if<Table>(&v.storage())) estimate += estimatedJsonSize(*t);
        else if (const auto* p = std::get_if<DataPacket>(&v.storage())) estimate += estimatedJsonSize(p->table);
    }
    // The envelope is written behind a header placeholder that gets its length at the end.
    out.reserve(estimate);
    // These zero bytes hold the place of the length, which is written most significant byte first
    // once the envelope is complete.
    out.assign(kFrameHeaderSize, '\0');
    out.append(head);
    std::vector<std::string> attachments;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out.push_back(',');
        writeValue(out, values[i], attachments);
    }
    // Closes the list that head opened.
    out.push_back(']');
    if (!attachments.empty()) {
        out.append(",\"attachments\":");
        detail::writeJsonInt(out, static_cast<std::int64_t>(attachments.size()));
    }
    out.push_back('}');
    // The length excludes the header itself.
    const std::size_t length = out.size() - kFrameHeaderSize;
    // A length over 32 bits is refused rather than cut short in the header.
    if (length > 0xFFFFFFFFu) throw ProtocolError("Mesaj çok büyük");
    for (std::size_t i = 0; i < kFrameHeaderSize; ++i)
        out[i] = static_cast<char>(length >> (8 * (kFrameHeaderSize - 1 - i)));
    // Attachments come after the patched header, so they are not counted in the envelope's length.
    for (const auto& a : attachments) appendFrame(out, a);
}

std::vector<Value> valuesFromEnvelope(Envelope& e, std::string_view key)
{
    const auto* list = e.json.if_contains(key);
    if (!list || !list->is_array()) throw ProtocolError("Mesaj alanı eksik ya da dizi değil: " + std::string(key));
    std::vector<Value> values;
    values.reserve(list->get_array().size());
    // Values are moved out of the envelope's attachments and pre-built tables, so each list can be
    // decoded only once.
    for (const auto& v : list->get_array()) values.push_back(valueFromJson(v, e.attachments, e.tables));
    return values;
}
} // namespace

bool isRetryKey(std::string_view key)
{
    constexpr std::size_t kMaxRetryKey = 64;
    // Keys are 1 to 64 bytes drawn from A-Z, a-z, 0-9, _ and -.
    if (key.empty() || key.size() > kMaxRetryKey) return false;
    for (const char c : key) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                             c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::string encodeCall(std::string_view command, const std::vector<Value>& params, std::string_view retryKey)
{
    // An empty retryKey means none, and no member is written for it.
    if (!retryKey.empty() && !isRetryKey(retryKey)) throw ProtocolError("Geçersiz yeniden deneme anahtarı");
    // The head ends inside the open params list; encodeValues writes the values, then closes the
    // list and the object.
    std::string head = "{\"op\":\"call\",\"command\":";
    detail::writeJsonString(head, command);
    if (!retryKey.empty()) {
        head.append(",\"retryKey\":");
        detail::writeJsonString(head, retryKey);
    }
    head.append(",\"params\":[");
    std::string out;
    encodeValues(out, head, params);
    return out;
}

std::string encodeResult(const std::vector<Value>& values)
{
    std::string out;
    encodeResult(values, out);
    return out;
}

// Any earlier content of out is replaced, because encodeValues starts with assign.
void encodeResult(const std::vector<Value>& values, std::string& out)
{
    encodeValues(out, "{\"op\":\"result\",\"values\":[", values);
}

std::string encodeError(std::string_view message)
{
    // Errors carry no attachments and go through the generic document encoder.
    return encodeEnvelope(json::object{{"op", op::Error}, {"message", message}});
}

CallRequest decodeCall(Envelope envelope)
{
    if (envelope.op() != op::Call) throw ProtocolError("Çağrı mesajı bekleniyordu");
    CallRequest request;
    request.command = std::string(envelope.stringField("command"));
    // A missing retryKey leaves the request's key unset. A present one must be valid text, or the
    // call is refused.
    if (envelope.json.contains("retryKey")) {
        const auto* key = envelope.json.if_contains("retryKey");
        if (!key->is_string() || !isRetryKey(key->get_string()))
            throw ProtocolError("retryKey 1-64 karakterlik bir metin olmalı (A-Z, a-z, 0-9, _ ve -)");
        request.retryKey = std::string(key->get_string());
    }
    request.params = valuesFromEnvelope(envelope, "params");
    return request;
}

std::vector<Value> decodeResult(Envelope envelope)
{
    // An error reply becomes a ServerError carrying the server's message. Any op other than result
    // is a protocol error.
    if (envelope.op() == op::Error) throw ServerError(std::string(envelope.stringField("message")));
    if (envelope.op() != op::Result) throw ProtocolError("Sonuç mesajı bekleniyordu");
    return valuesFromEnvelope(envelope, "values");
}

Envelope readEnvelope(std::string_view payload)
{
    // The fast path returns nullopt on anything it does not handle, so the full parse below
    // produces the error text.
    if (auto quick = detail::parseEnvelopeWithTables(payload)) return std::move(*quick);
    // Constructed in place: assigning would deep-copy the document out of its arena.
    return Envelope{parseEnvelopeJson(payload), {}, {}};
}

namespace {

// JSON has no infinities or NaN; a number out of a double's range would bring one in.
bool allNumbersFinite(const json::value& v)
{
    // Only doubles can be non-finite; integers, strings and literals always pass.
    switch (v.kind()) {
    case json::kind::double_: return std::isfinite(v.get_double());
    case json::kind::array:
        for (const json::value& e : v.get_array())
            if (!allNumbersFinite(e)) return false;
        return true;
    case json::kind::object:
        for (const auto& kv : v.get_object())
            if (!allNumbersFinite(kv.value())) return false;
        return true;
    default: return true;
    }
}

} // namespace

json::object parseEnvelopeJson(std::string_view payload)
{
    boost::system::error_code ec;
    json::value v = json::parse(payload, ec);
    if (ec) throw ProtocolError("Bozuk JSON mesajı: " + ec.message());
    // "1e400" parses without error as infinity and is refused here.
    if (!allNumbersFinite(v)) throw ProtocolError("Mesajda sayı aralığı dışında bir sayı var");
    if (!v.is_object()) throw ProtocolError("Mesaj bir JSON nesnesi olmalı");
    return std::move(v.get_object());
}

std::optional<Envelope> MessageReader::next()
{
    // pending_ holds an envelope still waiting for attachment frames. When frames run out
    // mid-message, nullopt is returned and the next call resumes the loop below with the counts
    // kept.
    if (!pending_) {
        auto frame = frames_.next();
        if (!frame) return std::nullopt;
        Envelope e = readEnvelope(*frame);
        std::int64_t count = 0;
        if (const auto* a = e.json.if_contains("attachments")) {
            // The count must be between 0 and kMaxAttachments.
            if (!a->is_int64() || a->get_int64() < 0 || a->get_int64() > std::int64_t(kMaxAttachments))
                throw ProtocolError("Mesajın ek çerçeve sayısı geçersiz");
            count = a->get_int64();
        }
        // An envelope without attachments is returned at once.
        if (count == 0) return e;
        pending_ = std::move(e);
        attachmentsWanted_ = static_cast<std::size_t>(count);
        attachmentBytes_ = 0;
    }
    while (attachmentsWanted_ > 0) {
        auto frame = frames_.next();
        if (!frame) return std::nullopt;
        attachmentBytes_ += frame->size();
        // frameLimit_ bounds the attachments' total size, not just each frame.
        if (attachmentBytes_ > frameLimit_) throw ProtocolError("Mesajın ekleri boyut sınırını aşıyor");
        pending_->attachments.push_back(std::move(*frame));
        --attachmentsWanted_;
    }
    // Moved out and then reset, so the next call reads a new envelope.
    std::optional<Envelope> done = std::move(pending_);
    pending_.reset();
    return done;
}

} // namespace durnak::protocol
