#pragma once
// The desktop workbench's command line, once the toolkit has taken its own options:
// zelvo [FILE.zvf], zelvo --help, zelvo --version.

#include <string>
#include <vector>

struct ZvStartOptions {
    enum class Action { Start, Help, Version, UsageError };
    Action What = Action::Start;
    // The workbench file to load at start; empty for none.
    std::string File;
    // Why the command line was refused.
    std::string Error;
};

ZvStartOptions ParseStartOptions(const std::vector<std::string>& args);
// What --help prints.
std::string StartUsage();
