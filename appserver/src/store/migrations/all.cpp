#include "store/migrations.hpp"

namespace durnak::server {

// Each step lives in its own file next to this one (NNNN_name.cpp, picked up by the build).
// To add one: write the file, declare its function here and append it to the list.
// Never change a step that has shipped; add a new one instead.
Migration migration0001Settings();
Migration migration0002Domain();
Migration migration0010Web();
Migration migration0020Sessions();
Migration migration0021SigninThrottle();
Migration migration0022PasswordRequests();
Migration migration0023OrderRetryKeys();
Migration migration0030InvoiceDetail();
Migration migration0031Ordering();
Migration migration0032ApiKeys();
Migration migration0033ApiIdempotency();
Migration migration0034ErpImport();
Migration migration0035Webhooks();
Migration migration0036CreditAndStockNotices();

const std::vector<Migration>& schemaMigrations()
{
    static const std::vector<Migration> all = {
        migration0001Settings(),
        migration0002Domain(),
        migration0010Web(),
        migration0020Sessions(),
        migration0021SigninThrottle(),
        migration0022PasswordRequests(),
        migration0023OrderRetryKeys(),
        migration0030InvoiceDetail(),
        migration0031Ordering(),
        migration0032ApiKeys(),
        migration0033ApiIdempotency(),
        migration0034ErpImport(),
        migration0035Webhooks(),
        migration0036CreditAndStockNotices(),
    };
    return all;
}

} // namespace durnak::server
