#include "log.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace durnak::server {
namespace {

// Under systemd, stderr is a stream into the journal (JOURNAL_STREAM names it): the journal
// stamps the time itself and takes the priority from a "<N>" prefix.
bool stderrIsJournal()
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    if (!stream) return false;
    struct stat st {};
    if (::fstat(STDERR_FILENO, &st) != 0) return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
    return device == static_cast<unsigned long long>(st.st_dev) && inode == static_cast<unsigned long long>(st.st_ino);
}

// sd-daemon priorities: 3 error, 4 warning, 6 info.
const char* priorityPrefix(std::string_view level)
{
    if (level == "error") return "<3>";
    if (level == "warn") return "<4>";
    return "<6>";
}

} // namespace

void logLine(std::string_view level, std::string_view text)
{
    static std::mutex mutex;
    static const bool journal = stderrIsJournal();
    std::string line;
    line.reserve(64 + text.size());
    if (journal) {
        line.append(priorityPrefix(level));
    } else {
        // The dealer's own clock, with its offset, so that a line compares with the wall clock
        // and with the times the programs show.
        line.append(localTimeText(std::chrono::system_clock::now(), true)).append(" ");
    }
    line.append(level).append(": ");
    // One event, one line: texts from libraries may carry line breaks of their own.
    for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    line += '\n';
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::string localTimeText(std::chrono::system_clock::time_point at, bool milliseconds)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&seconds, &local);
    const long offset = local.tm_gmtoff / 60;  // minutes east of UTC
    const long away = offset < 0 ? -offset : offset;
    char fraction[8] = "";
    if (milliseconds)
        std::snprintf(fraction, sizeof fraction, ".%03d",
                      static_cast<int>(
                          std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000));
    char text[128];  // room for any value the compiler can imagine
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s%c%02ld:%02ld", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, fraction,
                  offset < 0 ? '-' : '+', away / 60, away % 60);
    return text;
}

std::string nextErrorNumber()
{
    // The start time's seconds and a count.
    static const auto start = static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() %
        100000);
    static std::atomic<unsigned long long> count{0};
    return std::to_string(start) + "-" + std::to_string(++count);
}

} // namespace durnak::server
