#pragma once

#include <map>
#include <string>
#include <vector>

namespace durnak::admin {

// `export orders` and `import KIND FILE`: the dealer's data as files, for an accounting
// program that cannot use the HTTP API; `set-price-jump`, the guard of the imported prices. Returns the exit code, or -1 when the command is not
// one of these.
int runFileCommand(const std::string& dbPath, const std::string& command,
                   const std::map<std::string, std::string>& options, const std::vector<std::string>& positional);

// Usage lines of these commands, in the style of the tool's own.
const char* fileCommandsUsage();

} // namespace durnak::admin
