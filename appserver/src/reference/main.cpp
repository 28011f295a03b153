// durnak-protocol-reference: writes or checks the method reference of docs/protocol.md.
//
//   durnak-protocol-reference --descriptions protocol/reference/methods.txt
//                             --document docs/protocol.md (--check | --write)
//
// --check exits with 1 when the document's section differs from what the catalogue, the
// server's methods and the descriptions give (CTest runs it); --write refreshes it
// (cmake --build build --target refresh-protocol-reference).

#include <fstream>
#include <iostream>
#include <sstream>

#include "auth/authenticator.hpp"
#include "config.hpp"
#include "dispatch/method_registry.hpp"
#include "methods/methods.hpp"
#include "reference/method_reference.hpp"

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The catalogue methods a production server registers (no test diagnostics).
std::set<std::string> offeredMethods()
{
    using namespace durnak::server;
    MethodRegistry registry;
    registerServerMethods(registry, ServerConfig{});
    auth::registerSessionMethods(registry);
    std::set<std::string> names;
    for (const auto& m : durnak::protocol::methodCatalogue())
        if (registry.find(m.name)) names.emplace(m.name);
    return names;
}

// The number of the first line where two texts differ, counted from 1.
int firstDifferentLine(const std::string& a, const std::string& b)
{
    int line = 1;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) return line;
        if (a[i] == '\n') ++line;
    }
    return line;
}

} // namespace

int main(int argc, char* argv[])
{
    std::string descriptions, document, mode;
    bool understood = true;
    for (int i = 1; i < argc && understood; ++i) {
        const std::string arg = argv[i];
        if (arg == "--descriptions" && i + 1 < argc) descriptions = argv[++i];
        else if (arg == "--document" && i + 1 < argc) document = argv[++i];
        else if (arg == "--check" || arg == "--write") mode = arg;
        else understood = false;
    }
    if (!understood || descriptions.empty() || document.empty() || mode.empty()) {
        std::cerr << "usage: durnak-protocol-reference --descriptions FILE --document FILE (--check | --write)\n";
        return 2;
    }
    try {
        using namespace durnak::reference;
        const auto& catalogue = durnak::protocol::methodCatalogue();
        const std::string methods =
            renderReference(catalogue, offeredMethods(), parseDescriptions(readFile(descriptions)));
        const std::string current = readFile(document);
        const std::string wanted =
            replaceSection(replaceSection(current, kMethodSection, methods), kRecordSection, renderRecords(catalogue));
        if (mode == "--write") {
            if (wanted != current) std::ofstream(document, std::ios::binary) << wanted;
            return 0;
        }
        if (wanted == current) return 0;
        std::cerr << document << ": the method reference or the record classes differ from the catalogue, the "
                  << "server's methods, the record classes and " << descriptions << " (first at line " << firstDifferentLine(current, wanted)
                  << "). Refresh it with: cmake --build build --target refresh-protocol-reference\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "durnak-protocol-reference: " << e.what() << "\n";
        return 1;
    }
}
