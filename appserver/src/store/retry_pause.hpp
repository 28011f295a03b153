#pragma once

#include <algorithm>
#include <chrono>
#include <random>

namespace durnak::server {

// The pause before the next attempt at something that keeps failing (a database that went
// away, a dropped listening connection): doubling from `first` up to `cap`, each pause drawn
// between half and all of that, so servers that lost the same database do not retry in step.
class RetryPause {
public:
    using Duration = std::chrono::milliseconds;

    RetryPause(Duration first, Duration cap) : first_(first), cap_(cap), current_(first) {}

    Duration next()
    {
        const auto ceiling = current_;
        current_ = std::min(current_ * 2, cap_);
        std::uniform_int_distribution<long long> pick(ceiling.count() / 2, ceiling.count());
        return Duration(pick(rng_));
    }

    // After a success: the next failure starts again with short pauses.
    void reset() { current_ = first_; }

private:
    Duration first_;
    Duration cap_;
    Duration current_;
    std::minstd_rand rng_{std::random_device{}()};
};

} // namespace durnak::server
