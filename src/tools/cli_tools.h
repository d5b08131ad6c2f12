// The command-line tools: `est1040 estimate` and `est1040 names`. Each takes
// the arguments after its command word, parses them into its options and
// runs, and returns the exit status: 0 done, 1 some rows were bad or the run
// failed, 2 a usage error or an input that cannot be opened. Files and the
// standard streams are reached through `env` alone.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "record/client_record.h"
#include "tools/cli_io.h"

namespace est {
int RunEstimateCommand(const std::vector<std::string>& args, Env& env);
int RunNamesCommand(const std::vector<std::string>& args, Env& env);
// `open KEY | --list` and `print`: the clients file (tools/clients_cli.h).
// `open KEY` hands the client it found back in `found` (status 0): the
// program's entry starts the interactive estimator with it.
int RunOpenCommand(const std::vector<std::string>& args, Env& env,
                   std::optional<ClientRecord>& found);
int RunPrintCommand(const std::vector<std::string>& args, Env& env);
}  // namespace est
