#pragma once

// Passwords and database addresses with a password in them, taken so that other users of the
// machine do not see them: a command line is readable by everyone (ps, /proc).

#include <istream>
#include <ostream>
#include <string>

#include "admin/arguments.hpp"

namespace durnak::admin {

// Where a secret may come from besides its option on the command line.
struct SecretSources {
    std::istream& input;     // standard input
    bool inputIsTerminal;    // prompt there, without echo
    std::ostream& prompts;   // standard error: the prompt and the warnings
};

// The secret of option `--name`, from the first of: the environment variable `environment`;
// standard input when `--name-stdin` is given (its first line); the option itself, with a
// warning that other users can read it; a prompt (`question`) on the terminal, without echo.
// Throws with the user's text when none gives one.
std::string secretOption(const Arguments& args, const std::string& name, const char* environment,
                         const std::string& question, SecretSources sources);

// The sources of this process: std::cin, whether it is a terminal, std::cerr.
SecretSources processSources();

// Whether a database address carries a password (postgresql://user:secret@host/...).
bool holdsPassword(const std::string& databaseUrl);

} // namespace durnak::admin
