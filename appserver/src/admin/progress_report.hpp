#pragma once

// Progress of a long run of the admin tool (an import, an export) on stderr. On a terminal a
// bar redrawn in place with the rate and the time left; otherwise (a log, a pipe, cron) a
// plain line at every tenth of the way, so a log shows progress without a flood.

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace durnak::admin {

class ProgressReport {
public:
    using Clock = std::chrono::steady_clock;

    // `what` names the work ("içe aktarma"), `unit` what is counted ("satır"); `total` is
    // the amount of work (bytes of a file, orders), 0 when unknown.
    ProgressReport(std::ostream& out, bool terminal, std::string what, std::string unit, std::uint64_t total,
                   std::function<Clock::time_point()> now = Clock::now);

    // `done` of the total so far, `items` counted so far.
    void update(std::uint64_t done, std::uint64_t items);
    // The last line: all done, with the time it took.
    void finish(std::uint64_t items);

    // Whether stderr is a terminal.
    static bool stderrIsTerminal();

private:
    std::string figures(std::uint64_t done, std::uint64_t items, Clock::time_point at) const;

    std::ostream& out_;
    bool terminal_;
    std::string what_, unit_;
    std::uint64_t total_;
    std::function<Clock::time_point()> now_;
    Clock::time_point started_, drawn_;
    int tenthsShown_ = 0;
    bool finished_ = false;
};

} // namespace durnak::admin
