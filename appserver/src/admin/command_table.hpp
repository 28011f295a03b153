#pragma once

// Every command of durnak-admin, found by name.

#include <string>

#include "admin/command.hpp"

namespace durnak::admin {

// In the order `help` lists them.
const Commands& commandTable();

// nullptr for a word that names no command.
const Command* findCommand(const std::string& name);

// Whether --name takes no value in any command, so that the word after it is read on its own.
bool isFlag(const std::string& name);

// The tool's usage line and every command's usage.
std::string fullUsage();

} // namespace durnak::admin
