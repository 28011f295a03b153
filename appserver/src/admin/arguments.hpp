#pragma once

// Reading the admin tool's command-line values, shared by its command files.

#include <map>
#include <stdexcept>
#include <string>

namespace durnak::admin {

// A whole decimal number; the error names the value as the user typed it.
inline long long number(const std::string& text, const char* what)
{
    std::size_t used = 0;
    long long v = 0;
    try {
        v = std::stoll(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (text.empty() || used != text.size()) throw std::runtime_error(std::string(what) + " sayı olmalı: " + text);
    return v;
}

// The value of --name, empty without it.
inline std::string option(const std::map<std::string, std::string>& options, const std::string& name)
{
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}

} // namespace durnak::admin
