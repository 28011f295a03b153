// Feeds arbitrary bytes through the frame splitter and the envelope decoder, the way a
// connection does with what a peer sends. Anything but a clean ProtocolError/ServerError is a bug,
// and so is any text that the table-filling reader reads otherwise than the document reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "durnak/protocol/catalogue.hpp"
#include "durnak/protocol/envelope.hpp"
#include "durnak/protocol/error.hpp"
#include "../tests/reader_agreement.hpp"

using namespace durnak::protocol;

namespace {

void expectReadersAgree(std::string_view payload)
{
    const testing::ReadOutcome byDocument = testing::readByDocument(payload);
    const testing::ReadOutcome byFiller = testing::readByTableFiller(payload);
    if (byDocument == byFiller) return;
    std::fprintf(stderr, "readers disagree: document \"%s\" (%zu values), filler \"%s\" (%zu values)\n",
                 byDocument.error.c_str(), byDocument.values.size(), byFiller.error.c_str(), byFiller.values.size());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Small limit so the fuzzer explores the limit checks too.
    MessageReader reader(4096);
    try {
        // Split the input in two feeds to exercise partial frames.
        const std::string_view bytes(reinterpret_cast<const char*>(data), size);
        reader.feed(bytes.substr(0, size / 2));
        while (auto e = reader.next()) (void)e;
        reader.feed(bytes.substr(size / 2));
        while (auto envelope = reader.next()) {
            Envelope copy = *envelope;
            try {
                const CallRequest call = decodeCall(std::move(*envelope));
                if (const auto* method = findCommand(call.command)) checkCallParams(*method, call.params);
                (void)encodeResult(call.params);
            } catch (const ProtocolError&) {
            }
            try {
                (void)decodeResult(std::move(copy));
            } catch (const ProtocolError&) {
            } catch (const ServerError&) {
            }
        }
    } catch (const ProtocolError&) {
    }
    // Each frame, and the whole input as one envelope's text, read by both readers.
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    FrameDecoder frames(4096);
    frames.feed(bytes);
    try {
        while (auto frame = frames.next()) expectReadersAgree(*frame);
    } catch (const ProtocolError&) {
    }
    expectReadersAgree(bytes);
    return 0;
}
