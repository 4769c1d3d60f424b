/*
 * Turns the arguments into one ZvStartOptions, read from left to right. The first help, version or
 * faulty argument ends the parse through Just, whose result carries no file; otherwise the result
 * is a start with at most one file.
 */
#include "app/ZvStartOptions.h"

#include <utility>

namespace {
ZvStartOptions Just(ZvStartOptions::Action what, std::string error = std::string()) {
    ZvStartOptions options;
    options.What = what;
    options.Error = std::move(error);
    return options;
}
} // namespace

ZvStartOptions ParseStartOptions(const std::vector<std::string>& args) {
    using Action = ZvStartOptions::Action;
    ZvStartOptions options;
    bool optionsEnd = false;
    for (const std::string& arg : args) {
        if (!optionsEnd && (arg == "--help" || arg == "-h")) return Just(Action::Help);
        if (!optionsEnd && arg == "--version") return Just(Action::Version);
        // Later arguments are file names even with a leading dash: "-- -a.zvf" opens -a.zvf. A
        // single "-" is a file name anywhere.
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && arg.size() > 1 && arg[0] == '-')
            return Just(Action::UsageError, "unknown option " + arg);
        if (!options.File.empty())
            return Just(Action::UsageError, "only one workbench file can be opened at start");
        // An empty File means none was given, so an empty name must be refused here.
        if (arg.empty()) return Just(Action::UsageError, "the workbench file name is empty");
        options.File = arg;
    }
    return options;
}

std::string StartUsage() {
    return "Usage: zelvo [FILE.zvf]\n"
           "       zelvo --help | --version\n"
           "Opens the workbench for studying feedback control systems; FILE.zvf is loaded at\n"
           "start as File > Load loads it. The toolkit's own options (-platform NAME, ...) are\n"
           "accepted as well.\n";
}
