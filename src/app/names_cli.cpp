#include <cstdio>

#include "app/cli_tools.h"

namespace est {
int RunNamesCommand(const std::vector<std::string>&) {
  std::fputs("est1040 names: not yet built\n", stderr);
  return 2;
}
}  // namespace est
