// The progress report of long admin runs, on a clock the test moves.

#include <gtest/gtest.h>

#include <sstream>

#include "admin/progress_report.hpp"

namespace durnak::admin {
namespace {

using namespace std::chrono_literals;

struct FakeClock {
    ProgressReport::Clock::time_point now{};
    auto function()
    {
        return [this] { return now; };
    }
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(ProgressReport, PlainLinesAtEveryTenthWithRateAndTimeLeft)
{
    FakeClock clock;
    std::ostringstream out;
    ProgressReport report(out, false, "içe aktarma", "satır", 1000, clock.function());
    // 1000 bytes; 10 bytes a line, a second per 100 bytes.
    for (int done = 50; done <= 1000; done += 50) {
        clock.now += 500ms;
        report.update(done, done / 10);
    }
    clock.now += 1s;
    report.finish(100);
    const std::vector<std::string> expected = {
        "içe aktarma: %10, 10 satır, 10 satır/sn, kalan 00:09",
        "içe aktarma: %20, 20 satır, 10 satır/sn, kalan 00:08",
        "içe aktarma: %30, 30 satır, 10 satır/sn, kalan 00:07",
        "içe aktarma: %40, 40 satır, 10 satır/sn, kalan 00:06",
        "içe aktarma: %50, 50 satır, 10 satır/sn, kalan 00:05",
        "içe aktarma: %60, 60 satır, 10 satır/sn, kalan 00:04",
        "içe aktarma: %70, 70 satır, 10 satır/sn, kalan 00:03",
        "içe aktarma: %80, 80 satır, 10 satır/sn, kalan 00:02",
        "içe aktarma: %90, 90 satır, 10 satır/sn, kalan 00:01",
        "içe aktarma: %100, 100 satır, 10 satır/sn",
        "içe aktarma bitti: 100 satır, 9 satır/sn, süre 00:11",
    };
    EXPECT_EQ(linesOf(out.str()), expected);
}

TEST(ProgressReport, WithoutATotalLinesGoByCount)
{
    FakeClock clock;
    std::ostringstream out;
    ProgressReport report(out, false, "dışa aktarma", "sipariş", 0, clock.function());
    for (int items = 1000; items <= 25000; items += 1000) {
        clock.now += 1s;
        report.update(0, items);
    }
    const std::vector<std::string> expected = {"dışa aktarma: 10000 sipariş, 1000 sipariş/sn",
                                               "dışa aktarma: 20000 sipariş, 1000 sipariş/sn"};
    EXPECT_EQ(linesOf(out.str()), expected);
}

TEST(ProgressReport, OnATerminalOneBarRedrawnInPlace)
{
    FakeClock clock;
    std::ostringstream out;
    ProgressReport report(out, true, "içe aktarma", "satır", 200, clock.function());
    clock.now += 1s;
    report.update(100, 50);
    clock.now += 10ms;  // too soon to draw again
    report.update(110, 55);
    clock.now += 1s;
    report.finish(100);
    const std::string text = out.str();
    EXPECT_EQ(text, "\r\x1b[Kiçe aktarma [###############               ] 50%  50 satır, 50 satır/sn, kalan 00:01"
                    "\r\x1b[Kiçe aktarma bitti: 100 satır, 50 satır/sn, süre 00:02\n");
}

} // namespace
} // namespace durnak::admin
