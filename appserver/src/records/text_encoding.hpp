#pragma once

// Text of the dealer's files as UTF-8, whether a program wrote it in UTF-8 or in the
// Turkish Windows code page (1254), which older accounting programs and Excel's "CSV" still
// use.

#include <string>
#include <string_view>

namespace durnak::server::records {

bool isUtf8(std::string_view text);

std::string windows1254ToUtf8(std::string_view text);

// The text as it is when it is valid UTF-8, else read as Windows-1254. Plain ASCII reads the
// same either way, so a line decides only by its own letters.
std::string asUtf8(std::string_view text);

} // namespace durnak::server::records
