#pragma once

// The admin tool's command line as read, and reading its values; shared by its command files.

#include <climits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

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

// number() for a value stored as int: a larger one is no number of ours either.
inline int intNumber(const std::string& text, const char* what)
{
    const long long v = number(text, what);
    if (v < INT_MIN || v > INT_MAX) throw std::runtime_error(std::string(what) + " sayı olmalı: " + text);
    return static_cast<int>(v);
}

// The value of --name, empty without it.
inline std::string option(const std::map<std::string, std::string>& options, const std::string& name)
{
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}

// `durnak-admin [--db PATH] COMMAND WORD... --name VALUE... --flag...`: the command, its
// options by name (a flag holds "1") and its other words in order.
struct Arguments {
    std::string command;
    std::map<std::string, std::string> options;
    std::vector<std::string> positional;

    bool has(const std::string& name) const { return options.count(name) > 0; }
    std::string get(const std::string& name, const std::string& fallback = "") const
    {
        auto it = options.find(name);
        return it == options.end() ? fallback : it->second;
    }
    // The value of an option the command cannot do without.
    const std::string& need(const std::string& name) const
    {
        auto it = options.find(name);
        if (it == options.end() || it->second.empty()) throw std::runtime_error("--" + name + " gerekli");
        return it->second;
    }
};

} // namespace durnak::admin
