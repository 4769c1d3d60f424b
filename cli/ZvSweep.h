#pragma once
// zelvo-cli sweep: one run or analyzer measurement per combination of constant values, each on
// its own bench, several at once on separate threads, written as one CSV in grid order.

#include <iosfwd>
#include <string>
#include <vector>

namespace batch {

// One --vary: a constant and the texts typed into it, in order.
struct SweepAxis {
    std::string Name;
    std::vector<std::string> Values;
};

// Reads NAME=V1,V2,... (the texts as given) or NAME=FROM:TO:STEP (FROM + k * STEP for k = 0, 1,
// ... while within a rounding tolerance of TO, each as the shortest text that reads back as the
// same double). False after a message.
bool ParseVary(const std::string& text, SweepAxis& axis);

// args as Main gets them, args[0] == "sweep". The CSV goes to out unless --csv names a file;
// a point's messages go to log, each after the point's values.
int SweepCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& log);

} // namespace batch
