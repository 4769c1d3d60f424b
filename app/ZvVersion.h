#pragma once
// The version of this build, as the project declares it.

#include <string>

extern const char* const ZvVersion;

// What --version prints: the program's name and the version, with a line end.
inline std::string VersionLine(const std::string& program) {
    return program + " " + ZvVersion + "\n";
}
