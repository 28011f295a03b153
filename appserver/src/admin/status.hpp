#pragma once

#include <ostream>
#include <string>

namespace durnak::admin {

// `durnak-admin status`: reads /health and /metrics from a running server's web port
// (webRoot such as http://127.0.0.1:8080) and writes them out in Turkish for a person.
// Returns 0 when the server and its database answer, 1 otherwise. caCertificate: a PEM file
// to trust for an https:// root besides the system's authorities (a self-signed server).
int showStatus(const std::string& webRoot, std::ostream& out, const std::string& caCertificate = {});

} // namespace durnak::admin
