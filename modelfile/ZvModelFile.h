#pragma once
// Models a user writes: a TOML file (.zvm) that declares a loop with the block library and its
// instruments as data. Its expressions are compiled once, when the file loads; the model then
// runs on the bench like a catalogue model.

#include "core/ZvModel.h"

#include <memory>
#include <string>
#include <vector>

// A path names a model file (rather than a catalogue title) when it ends in ".zvm".
bool IsModelFilePath(const std::string& text);

// A model from the text of a model file; source names the file in the messages. Null when the
// file is wrong, with every message ("source:line:column: what is wrong") in errors.
std::unique_ptr<ZvModel> ReadModelText(const std::string& text, const std::string& source,
                                       std::vector<std::string>& errors);

// The same from a file, which may be at most MaxModelFileBytes long.
std::unique_ptr<ZvModel> ReadModelFile(const std::string& path, std::vector<std::string>& errors);
inline constexpr std::size_t MaxModelFileBytes = 1 << 20;
