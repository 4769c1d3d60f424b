// libFuzzer entry: arbitrary bytes loaded as a workbench file, then run to a row bound.

#include "fuzz/WorkbenchFuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = RunLoadedWorkbench(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "loaded workbench ran wrongly: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
