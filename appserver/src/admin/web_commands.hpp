#pragma once

// Admin commands of the outer edge (web_commands.cpp): user requests from the web form, the
// published setup program, the mail outbox and hand-made push notifications.

namespace durnak::admin {

// `signing-key create --out DIR`: the pair for signing the setup, as hex files in DIR.
inline constexpr const char* kSigningKeyFile = "kurulum-imza.key";
inline constexpr const char* kPublicKeyFile = "kurulum-imza.pub";

} // namespace durnak::admin
