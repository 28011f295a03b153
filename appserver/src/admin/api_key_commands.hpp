#pragma once

#include <map>
#include <string>
#include <vector>

namespace durnak::admin {

// `api-key create|list|revoke`: keys of the dealer's business systems for the HTTP API.
// Returns the exit code, or -1 when the command is not this one.
int runApiKeyCommand(const std::string& dbPath, const std::string& command,
                     const std::map<std::string, std::string>& options, const std::vector<std::string>& positional);

// Usage lines of these commands, in the style of the tool's own.
const char* apiKeyCommandsUsage();

} // namespace durnak::admin
