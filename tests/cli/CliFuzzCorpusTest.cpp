// The command-line fuzzers' corpora, replayed: sweep command lines (seeds and the lines that once
// broke the tool), and every workbench input run to its row bound.

#include "fuzz/WorkbenchFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {
void ExpectEveryInput(const std::filesystem::path& folder,
                      std::string (*check)(const std::uint8_t*, std::size_t)) {
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "")
            << entry.path();
        ++inputs;
    }
    EXPECT_GT(inputs, 0) << folder << " is empty";
}
} // namespace

TEST(CliFuzzCorpus, EverySweepCommandLineIsRefusedWithAMessageOrWritesWholeRows) {
    ExpectEveryInput(std::filesystem::path(ZELVO_FUZZ_CORPUS) / ".." / "commandlines",
                     CheckSweepCommandLine);
}

TEST(CliFuzzCorpus, EveryWorkbenchInputRunsToItsRowCount) {
    ExpectEveryInput(ZELVO_FUZZ_CORPUS, RunLoadedWorkbench);
}
