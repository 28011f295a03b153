#include "admin/secret_input.hpp"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace durnak::admin {
namespace {

// Turns the terminal's echo off for its lifetime.
class EchoOff {
public:
    EchoOff() : active_(::tcgetattr(STDIN_FILENO, &saved_) == 0)
    {
        if (!active_) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~EchoOff()
    {
        if (active_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool active_;
};

std::string firstLine(std::istream& input)
{
    std::string line;
    std::getline(input, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

} // namespace

std::string secretOption(const Arguments& args, const std::string& name, const char* environment,
                         const std::string& question, SecretSources sources)
{
    if (const char* fromEnvironment = std::getenv(environment); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    if (args.has(name + "-stdin")) {
        std::string line = firstLine(sources.input);
        if (line.empty()) throw std::runtime_error("--" + name + "-stdin: standart girdiden boş satır geldi");
        return line;
    }
    if (args.has(name)) {
        sources.prompts << "durnak-admin: uyarı: --" << name
                        << " komut satırında bu makinenin öteki kullanıcılarınca görülebilir; " << environment
                        << " ortam değişkenini ya da --" << name << "-stdin kullanın\n";
        return args.need(name);
    }
    if (!sources.inputIsTerminal)
        throw std::runtime_error("--" + name + " gerekli (" + environment + ", --" + name + "-stdin ya da soru için bir terminal)");
    sources.prompts << question << ": " << std::flush;
    std::string line;
    {
        EchoOff quiet;
        line = firstLine(sources.input);
    }
    sources.prompts << "\n";
    if (line.empty()) throw std::runtime_error("--" + name + " gerekli");
    return line;
}

SecretSources processSources()
{
    return {std::cin, ::isatty(STDIN_FILENO) != 0, std::cerr};
}

bool holdsPassword(const std::string& databaseUrl)
{
    if (databaseUrl.find("password=") != std::string::npos) return true;
    const auto scheme = databaseUrl.find("://");
    if (scheme == std::string::npos) return false;
    const auto at = databaseUrl.find('@', scheme + 3);
    if (at == std::string::npos) return false;
    const auto colon = databaseUrl.find(':', scheme + 3);
    return colon != std::string::npos && colon < at;
}

} // namespace durnak::admin
