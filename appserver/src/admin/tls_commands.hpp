#pragma once

#include <map>
#include <string>
#include <vector>

namespace durnak::admin {

// `tls-cert create --out DIR [--host localhost,127.0.0.1] [--days N]`: a self-signed
// certificate (ECDSA P-256) for the demo, the tests or a dealer who pins his server's key:
// DIR/sunucu.crt and DIR/sunucu.key (mode 0600). Prints the key's pin (SHA-256 of the
// public key, base64) for a client build that pins it.
inline constexpr const char* kTlsCertificateFile = "sunucu.crt";
inline constexpr const char* kTlsKeyFile = "sunucu.key";
int createTlsCertificate(const std::vector<std::string>& positional, const std::map<std::string, std::string>& options);

} // namespace durnak::admin
