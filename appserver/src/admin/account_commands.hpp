#pragma once

namespace soci {
class session;
}

namespace durnak::admin {

// The accounts with their computers, then the demo passwords (after `seed` too).
void printUsers(soci::session& sql);

} // namespace durnak::admin
