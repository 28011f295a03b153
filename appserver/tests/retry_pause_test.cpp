#include <gtest/gtest.h>

#include <set>

#include "store/retry_pause.hpp"

namespace durnak::server {
namespace {

using std::chrono::milliseconds;

// Each pause lies between half and all of a ceiling that doubles up to the cap; servers that
// lost the same database do not retry in step; a success starts again from the first pause.
TEST(RetryPause, DoublesUpToTheCapWithJitterAndStartsOverAfterASuccess)
{
    RetryPause pause(milliseconds(100), milliseconds(2000));
    const long long ceilings[] = {100, 200, 400, 800, 1600, 2000, 2000, 2000};
    for (long long ceiling : ceilings) {
        const auto p = pause.next().count();
        EXPECT_GE(p, ceiling / 2) << "ceiling " << ceiling;
        EXPECT_LE(p, ceiling) << "ceiling " << ceiling;
    }
    pause.reset();
    EXPECT_LE(pause.next().count(), 100);

    std::set<long long> seen;
    for (int i = 0; i < 20; ++i) {
        RetryPause fresh(milliseconds(1000), milliseconds(1000));
        seen.insert(fresh.next().count());
    }
    EXPECT_GT(seen.size(), 1u) << "every server would retry at the same moment";
}

} // namespace
} // namespace durnak::server
