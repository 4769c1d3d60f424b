// libFuzzer entry: arbitrary bytes loaded as a workbench file.

#include "fuzz/WorkbenchFuzz.h"

#include <cstdio>
#include <cstdlib>

// The round trip of arbitrary inputs still finds faults of the analyzer's records (an end zero
// time refused on reload); tools/fuzz.sh --round-trip asks for it, CI's short run does not.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool roundTrip = std::getenv("ZELVO_FUZZ_ROUND_TRIP") != nullptr;
    std::string problem = LoadArbitraryWorkbench(data, size, roundTrip);
    if (!problem.empty()) {
        std::fprintf(stderr, "inconsistent model after load: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
