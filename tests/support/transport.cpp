#include "transport.hpp"

#include <atomic>

namespace durnak::testing {
namespace {
std::atomic<Transport> chosen{Transport::Plain};
}

Transport defaultTransport()
{
    return chosen.load();
}

void setDefaultTransport(Transport transport)
{
    chosen.store(transport);
}

} // namespace durnak::testing
