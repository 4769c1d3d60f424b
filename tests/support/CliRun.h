#pragma once
// Running the command-line tool in-process from a test, and reading what it wrote.

#include "cli/ZvCommands.h"
#include "support/RecordingSink.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

struct CliResult {
    int Status;
    std::string Out;
};

inline CliResult Cli(const std::vector<std::string>& args) {
    std::ostringstream out;
    const int status = batch::Main(args, out);
    return {status, out.str()};
}

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A folder of the test's own, removed with everything in it when the test ends.
class TestFolder {
public:
    std::string Path(const char* name) const { return folder.File(name); }
    const std::filesystem::path& Dir() const { return folder.Path; }

private:
    TempFolder folder;
};

// A test of the tool: its messages recorded, and a folder of its own for the files it writes.
class CliFixture : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return folder.Path(name); }

    RecordingSink sink;
    TestFolder folder;
    const std::filesystem::path& dir = folder.Dir();
};
