#pragma once

// Blank trimming and upper case for the ASCII texts the computer ID is made of.

#include <cctype>
#include <string>

namespace durnak::workstation {

inline std::string trimmed(std::string s)
{
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    return s.substr(i);
}

inline std::string upper(std::string s)
{
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace durnak::workstation
