// libFuzzer entry: arbitrary bytes loaded as a workbench file.

#include "fuzz/WorkbenchFuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = LoadArbitraryWorkbench(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "inconsistent model after load: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
