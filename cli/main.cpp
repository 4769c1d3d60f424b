// zelvo-cli: runs the workbench's models and measurements without a display.

#include "core/ZvModel.h"
#include "platform/MessageBoxes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "Usage: zelvo-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  list    print the catalogue titles, one per line\n"
    "\n"
    "Run 'zelvo-cli COMMAND --help' for the options of a command.\n";

const char* const ListUsage = "Usage: zelvo-cli list\n"
                              "Prints the titles of the built-in models in catalogue order.\n";

bool WantsHelp(int argc, char** argv, int from) {
    for (int i = from; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

int List(int argc, char** argv) {
    if (WantsHelp(argc, argv, 2)) {
        std::fputs(ListUsage, stdout);
        return 0;
    }
    if (argc > 2) {
        std::fprintf(stderr, "zelvo-cli list: unexpected argument '%s'\n", argv[2]);
        return 2;
    }
    std::vector<std::string> titles;
    FillModelList(titles);
    for (const std::string& t : titles) std::printf("%s\n", t.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(Usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string command = argv[1];
    if (command == "list") return List(argc, argv);
    std::fprintf(stderr, "zelvo-cli: unknown command '%s'\n", command.c_str());
    std::fputs(Usage, stderr);
    return 2;
}
