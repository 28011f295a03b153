#include "admin/progress_report.hpp"

#include <unistd.h>

#include <cstdio>

namespace durnak::admin {

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedraw = std::chrono::milliseconds(100);

std::string clockText(double seconds)
{
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%02ld:%02ld", s / 60, s % 60);
    return text;
}

} // namespace

ProgressReport::ProgressReport(std::ostream& out, bool terminal, std::string what, std::string unit,
                               std::uint64_t total, std::function<Clock::time_point()> now)
    : out_(out), terminal_(terminal), what_(std::move(what)), unit_(std::move(unit)), total_(total),
      now_(std::move(now)), started_(now_()), drawn_(started_ - kRedraw)
{
}

bool ProgressReport::stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

std::string ProgressReport::figures(std::uint64_t done, std::uint64_t items, Clock::time_point at) const
{
    const double elapsed = std::chrono::duration<double>(at - started_).count();
    std::string text = std::to_string(items) + " " + unit_;
    if (elapsed > 0) text += ", " + std::to_string(static_cast<long long>(items / elapsed + 0.5)) + " " + unit_ + "/sn";
    if (total_ > 0 && done > 0 && done < total_ && elapsed > 0)
        text += ", kalan " + clockText(elapsed * static_cast<double>(total_ - done) / static_cast<double>(done));
    return text;
}

void ProgressReport::update(std::uint64_t done, std::uint64_t items)
{
    const auto at = now_();
    const int percent = total_ > 0 ? static_cast<int>(std::min<std::uint64_t>(done, total_) * 100 / total_) : 0;
    if (terminal_) {
        if (at - drawn_ < kRedraw) return;
        drawn_ = at;
        std::string bar;
        if (total_ > 0) {
            const int filled = percent * kBarWidth / 100;
            bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                  std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] " + std::to_string(percent) + "%  ";
        }
        out_ << "\r\x1b[K" << what_ << " " << bar << figures(done, items, at) << std::flush;
        return;
    }
    // Without a total, a line at every tenth of nothing would never come: lines go by count.
    const int tenths = total_ > 0 ? percent / 10 : static_cast<int>(items / 10000);
    if (tenths <= tenthsShown_) return;
    tenthsShown_ = tenths;
    out_ << what_ << ": " << (total_ > 0 ? "%" + std::to_string(percent) + ", " : "") << figures(done, items, at)
         << "\n" << std::flush;
}

void ProgressReport::finish(std::uint64_t items)
{
    if (finished_) return;
    finished_ = true;
    const auto at = now_();
    const double elapsed = std::chrono::duration<double>(at - started_).count();
    if (terminal_) out_ << "\r\x1b[K";
    out_ << what_ << " bitti: " << figures(total_, items, at) << ", süre " << clockText(elapsed) << "\n" << std::flush;
}

} // namespace durnak::admin
