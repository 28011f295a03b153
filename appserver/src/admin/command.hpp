#pragma once

// One command of durnak-admin as its family registers it in the tool's table.
//
// A new command joins the list its family's function returns (name, what it works on, usage
// lines, the code that runs it); a new family is one file with such a function, declared
// below and listed in command_table.cpp.

#include <functional>
#include <string>
#include <vector>

#include "admin/arguments.hpp"

namespace soci {
class session;
}

namespace durnak::admin {

// What a command works on; the tool opens it before the command runs.
enum class Needs {
    Nothing,       // key files, this machine, a running server's web port: no --db
    DatabasePath,  // the --db path as given: no schema step runs on a database being copied
    Database,      // an open session, the schema brought up to date first
};

// One run of a command.
struct Invocation {
    const Arguments& args;
    const std::string& dbPath;         // empty for Needs::Nothing
    soci::session* session = nullptr;  // open for Needs::Database
    int schemaSteps = 0;               // the schema steps the opening ran
    std::string settings = {};         // the server's settings file (--config), read where useful

    soci::session& sql() const { return *session; }
};

struct Command {
    std::string name;
    Needs needs = Needs::Database;
    // Its lines in `help`: two blanks in, the description from the 41st column.
    std::string usage;
    // Returns the exit code; an exception's text is the error the user sees.
    std::function<int(const Invocation&)> run;
    // Its options that take no value: the word after one is not its value.
    std::vector<std::string> flags = {};
};

using Commands = std::vector<Command>;

// The families, each in its own file.
Commands databaseCommands();  // init, seed, backup, restore
Commands accountCommands();   // users and their computers
Commands customerCommands();  // customers, discounts, credit, sales representatives
Commands contentCommands();   // marquee, banners, announcement screens
Commands fileCommands();      // catalogue and accounting data as files
Commands webCommands();       // web requests, the published setup, mail, push notifications
Commands apiKeyCommands();    // keys of the dealer's business systems
Commands shippingCommands();  // delivery modes, cargo kinds and firms
Commands statusCommands();    // a running server's state
Commands tlsCommands();       // the server's certificate

} // namespace durnak::admin
