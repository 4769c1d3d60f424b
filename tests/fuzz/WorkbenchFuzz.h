#pragma once
// Loads arbitrary bytes as a workbench file into a fresh model, runs and saves it, and checks
// that the saved text loads back into another fresh model and saves as the same bytes. Shared
// by the fuzzer and by the test that replays its corpus.

#include <cstddef>
#include <cstdint>
#include <string>

// Input that starts with "Application" is a plain workbench file for the model its "Model"
// record names; any other input's first byte picks the catalogue model and the rest is the
// file. Empty when the model came through intact and what it saved loads into a fresh model of
// the same title without a message and saves as the same bytes; else what was found wrong.
std::string LoadArbitraryWorkbench(const std::uint8_t* data, std::size_t size);

// Reads arbitrary bytes as the text of a model file. A refused text must say why, each message
// naming the source, and no box may show; a model that comes back must run a few events, save, and
// its saved text must load silently into the same file's model again and save as the same bytes.
// Empty when all of that held; else what was found wrong.
std::string ReadArbitraryModelText(const std::uint8_t* data, std::size_t size);

// Feeds text to the number conversions and a double (taken from the first eight bytes) to the
// CSV number writer; empty when each did what it promises.
std::string CheckNumberText(const std::uint8_t* data, std::size_t size);

// Reads arbitrary bytes as a sweep's command line, one argument a line: each --vary through the
// value reader, then the whole line through the sweep command with its runs cut to a few rows
// (no --load, --csv, --bode, --until of the input's). Empty when every refusal came with its
// message and every sweep that ran wrote one header and rows of its width.
std::string CheckSweepCommandLine(const std::uint8_t* data, std::size_t size);

// Loads arbitrary bytes as a workbench file (as LoadArbitraryWorkbench picks the model) and runs
// it for 10 ms at its scope's interval. Empty when the run ended with the rows RowCount promised
// (fewer after an overflow), in time order; a run that never ends is the fuzzer's timeout.
std::string RunLoadedWorkbench(const std::uint8_t* data, std::size_t size);
