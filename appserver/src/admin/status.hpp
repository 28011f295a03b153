#pragma once

#include <ostream>
#include <string>

namespace durnak::admin {

// `durnak-admin status`: reads /health and /metrics from a running server's web port
// (webRoot such as http://127.0.0.1:8080) and writes them out in Turkish for a person.
// Returns 0 when the server and its database answer, 1 otherwise.
int showStatus(const std::string& webRoot, std::ostream& out);

} // namespace durnak::admin
