// zelvo-cli: runs the workbench's models and measurements without a display.

#include "cli/ZvCommands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = batch::Main(args, std::cout);
    std::cout.flush();
    return status;
}
