#include "fuzz/WorkbenchFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

// Every input the fuzzer keeps in its corpus (seeds and the inputs that once broke a load)
// loads into a model that is still consistent, runs and saves.
TEST(FuzzCorpus, EveryInputLoadsIntoAConsistentModel) {
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZELVO_FUZZ_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(LoadArbitraryWorkbench(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size()),
                  "")
            << entry.path();
        ++inputs;
    }
    EXPECT_GT(inputs, 0) << "the corpus folder is empty";
}
