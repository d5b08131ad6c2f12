// The command-line tools: `est1040 estimate` and `est1040 names`. Each takes
// the arguments after its command word, parses them into its options and
// runs, and returns the exit status: 0 done, 1 some rows were bad or the run
// failed, 2 a usage error or an input that cannot be opened. Files and the
// standard streams are reached through `env` alone.
#pragma once
#include <string>
#include <vector>

#include "app/cli_io.h"

namespace est {
int RunEstimateCommand(const std::vector<std::string>& args, Env& env);
int RunNamesCommand(const std::vector<std::string>& args, Env& env);
// `open KEY | --list` and `print`: the clients file (app/clients_cli.h).
int RunOpenCommand(const std::vector<std::string>& args, Env& env);
int RunPrintCommand(const std::vector<std::string>& args, Env& env);
}  // namespace est
