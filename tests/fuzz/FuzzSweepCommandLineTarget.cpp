// libFuzzer entry: arbitrary bytes read as a sweep's command line, one argument a line.

#include "fuzz/WorkbenchFuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = CheckSweepCommandLine(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "sweep command line handled wrongly: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
