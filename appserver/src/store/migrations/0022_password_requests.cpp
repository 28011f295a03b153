#include "store/migrations.hpp"

namespace durnak::server {

// Requests also carry a password change of a known account ('sifre'), besides new users
// from the web form ('yeni'): its user_id names the account from the start, and approving
// it sets the password whose hash the request holds.
Migration migration0022PasswordRequests()
{
    return {22,
            "password_requests",
            {
                "ALTER TABLE user_requests ADD COLUMN kind TEXT NOT NULL DEFAULT 'yeni'",
            }};
}

} // namespace durnak::server
