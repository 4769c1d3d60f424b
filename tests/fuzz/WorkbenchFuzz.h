#pragma once
// Loads arbitrary bytes as a workbench file into a fresh model and checks that the model is
// still consistent afterwards. Shared by the fuzzer and by the test that replays its corpus.

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the model came through the load intact, else what was found wrong.
std::string LoadArbitraryWorkbench(const std::uint8_t* data, std::size_t size);
