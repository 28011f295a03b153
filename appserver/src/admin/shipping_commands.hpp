#pragma once

#include <map>
#include <string>
#include <vector>

namespace soci {
class session;
}

namespace durnak::admin {

// `shipping list|add-mode|add-kind|add-firm|change|remove`: the delivery modes, cargo kinds
// and cargo firms a customer picks from when sending an order. A new database has none, so
// no order can be sent until the dealer adds at least one of each.
// Returns the exit code, or -1 when the command is not this one.
int runShippingCommand(const std::string& dbPath, const std::string& command,
                       const std::map<std::string, std::string>& options, const std::vector<std::string>& positional);

// Usage lines of these commands, in the style of the tool's own.
const char* shippingCommandsUsage();

// For `init`: what a customer still misses to send an order (empty when nothing), with the
// commands that add it.
std::string missingShippingChoices(soci::session& sql);

} // namespace durnak::admin
