#pragma once

#include <map>
#include <string>
#include <vector>

namespace durnak::admin {

// Admin commands of the outer edge: user requests from the web form, the published setup
// program, banners, the mail outbox and hand-made push notifications.
// Returns the exit code, or -1 when the command is not one of these.
int runWebCommand(const std::string& dbPath, const std::string& command,
                  const std::map<std::string, std::string>& options, const std::vector<std::string>& positional);

// `signing-key create --out DIR`: an Ed25519 pair for signing the setup, the private key
// (mode 0600) and the public key as hex files in DIR, never in the database.
inline constexpr const char* kSigningKeyFile = "kurulum-imza.key";
inline constexpr const char* kPublicKeyFile = "kurulum-imza.pub";
int createSigningKey(const std::vector<std::string>& positional, const std::map<std::string, std::string>& options);

// Usage lines of these commands, in the style of the tool's own.
const char* webCommandsUsage();

} // namespace durnak::admin
