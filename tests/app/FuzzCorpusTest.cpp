#include "fuzz/WorkbenchFuzz.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
std::vector<std::string> Inputs(const std::filesystem::path& folder) {
    std::vector<std::string> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}
} // namespace

// The number fuzzer's seeds, and the texts that once broke a conversion, convert as promised.
TEST(FuzzCorpus, NumberTextsConvertAsPromised) {
    std::vector<std::string> inputs =
        Inputs(std::filesystem::path(ZELVO_FUZZ_CORPUS) / ".." / "numbers");
    for (const char* text : {"  1.5", "-0", "1e999", "nan", "inf", "", "+.5e-3", "0x10", "1,5"})
        inputs.emplace_back(text);
    for (double v : {0.1, -1e-320, 1.7976931348623157e308, 5e-324, 123456789.123})
        inputs.emplace_back(reinterpret_cast<const char*>(&v), sizeof v);
    for (const std::string& text : inputs)
        EXPECT_EQ(CheckNumberText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                  "")
            << text;
}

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

// The model-file fuzzer's seeds and the files that once broke the reader: each is refused with
// located messages and no box, or builds a model that runs, saves and loads its save silently.
TEST(FuzzCorpus, EveryModelFileIsRefusedCleanlyOrRunsAndSaves) {
    const std::vector<std::string> inputs =
        Inputs(std::filesystem::path(ZELVO_FUZZ_CORPUS) / ".." / "models");
    ASSERT_FALSE(inputs.empty());
    for (const std::string& text : inputs)
        EXPECT_EQ(
            ReadArbitraryModelText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            "")
            << text;
}
