// The batch page's worker: `est1040 estimate` with the page's options on the
// chosen file.
#include <string>
#include <vector>

#include "platform/web/web_batch_env.h"
#include "tools/cli_tools.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  est::WebBatchEnv env;
  return est::RunEstimateCommand(args, env);
}
