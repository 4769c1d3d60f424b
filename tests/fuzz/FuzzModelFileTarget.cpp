// libFuzzer entry: arbitrary bytes read as the text of a model file.

#include "fuzz/WorkbenchFuzz.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string problem = ReadArbitraryModelText(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "model file read wrongly: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
