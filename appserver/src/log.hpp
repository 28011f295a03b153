#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace durnak::server {

// One line per event on stderr, "level: text", safe from any thread. On a terminal or in a
// file each line starts with the local time and its offset (localTimeText, to the
// millisecond); under systemd (stderr a journal stream) with
// the journal's priority prefix (<3> error, <4> warn, <6> info) instead. Line breaks in the
// text become blanks.
void logLine(std::string_view level, std::string_view text);
inline void logInfo(std::string_view text) { logLine("info", text); }
inline void logWarning(std::string_view text) { logLine("warn", text); }
inline void logError(std::string_view text) { logLine("error", text); }

// A moment as the dealer reads it: local time, ISO 8601 with the offset
// ("2026-12-13T12:45:00+03:00", or "2026-12-13T12:45:00.250+03:00" with milliseconds).
std::string localTimeText(std::chrono::system_clock::time_point at, bool milliseconds = false);

// The number a user's error text and the log line with its details share ("(hata no N)"):
// unique per server run and unlikely to repeat across runs.
std::string nextErrorNumber();

} // namespace durnak::server
