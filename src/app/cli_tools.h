// The command-line tools: `est1040 estimate [FILE]` and `est1040 names ...`.
// Each takes the arguments after its command word and returns the exit status.
#pragma once
#include <string>
#include <vector>

namespace est {
int RunEstimateCommand(const std::vector<std::string>& args);
int RunNamesCommand(const std::vector<std::string>& args);
}  // namespace est
