#include "auth/sessionless_writes.hpp"

#include <iterator>

namespace durnak::server::auth {

const char* const kSessionlessRefusal = "Şu anda istek alınamıyor; lütfen daha sonra tekrar deneyin.";

int SessionlessWrites::countOf(const std::string& key, std::int64_t now) const
{
    const auto it = windows_.find(key);
    if (it == windows_.end() || now - it->second.start >= rules_.window.count()) return 0;
    return it->second.count;
}

void SessionlessWrites::forgetOld(std::int64_t now)
{
    for (auto it = windows_.begin(); it != windows_.end();)
        it = now - it->second.start >= rules_.window.count() ? windows_.erase(it) : std::next(it);
}

bool SessionlessWrites::take(const std::string& address, const std::string& computerId, std::int64_t now)
{
    const std::string addressKey = address.empty() ? std::string() : "ip:" + address;
    const std::string computerKey = computerId.empty() ? std::string() : "id:" + computerId;
    std::lock_guard guard(lock_);
    if (now - total_.start >= rules_.window.count()) {
        total_ = {now, 0};
        refused_ = 0;
        forgetOld(now);
    }
    if (total_.count >= rules_.total || (!addressKey.empty() && countOf(addressKey, now) >= rules_.perAddress) ||
        (!computerKey.empty() && countOf(computerKey, now) >= rules_.perComputer)) {
        ++refused_;
        return false;
    }
    ++total_.count;
    for (const std::string* key : {&addressKey, &computerKey}) {
        if (key->empty()) continue;
        Window& w = windows_[*key];
        if (now - w.start >= rules_.window.count()) w = {now, 0};
        ++w.count;
    }
    return true;
}

bool SessionlessWrites::refusalWorthLogging()
{
    std::lock_guard guard(lock_);
    std::int64_t n = refused_;
    while (n >= 10 && n % 10 == 0) n /= 10;
    return n == 1;
}

std::size_t SessionlessWrites::keys() const
{
    std::lock_guard guard(lock_);
    return windows_.size();
}

} // namespace durnak::server::auth
