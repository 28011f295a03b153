/*
 * Fills the method registry with each group of server methods, and adds the diagnostic methods
 * only when the server configuration turns on test methods.
 */
#include "config.hpp"
#include "methods/methods.hpp"

namespace durnak::server {

void registerServerMethods(MethodRegistry& registry, const ServerConfig& config)
{
    registerGeneralMethods(registry);
    registerAccountMethods(registry);
    registerCatalogueMethods(registry);
    registerBasketMethods(registry);
    registerHistoryMethods(registry);
    registerConsoleMethods(registry);
    registerPromotionMethods(registry);
    registerOrderingMethods(registry);
    if (config.testMethods) registerDiagnosticMethods(registry);
}

} // namespace durnak::server
