// libFuzzer entry: arbitrary text through the number conversions and the CSV number writer.

#include "fuzz/WorkbenchFuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = CheckNumberText(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "number conversion fault: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
