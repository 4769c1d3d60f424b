#pragma once
// zelvo-cli's commands: parse the arguments, build the model, do the work, report.

#include <iosfwd>
#include <string>
#include <vector>

namespace batch {

// args excludes the program name. Normal output goes to out; messages go to the message sink.
int Main(const std::vector<std::string>& args, std::ostream& out);

} // namespace batch
