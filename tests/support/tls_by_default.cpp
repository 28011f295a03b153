// In the sources of a test program whose servers and test clients speak TLS unless a test
// says otherwise.

#include "transport.hpp"

namespace {
const bool kTls = (durnak::testing::setDefaultTransport(durnak::testing::Transport::Tls), true);
}
