// The command-line tools on the in-memory Env: files by name ("-" is the
// standard input), standard output and error as strings, and the faults a
// descriptor can have (short reads, a read that fails, an output that fills
// up).
#pragma once
#include "platform/fault_env.h"
#include "platform/scripted/memory_env.h"

namespace est::cli_test {

struct ToolRun {
  MemoryEnv mem;
  FaultEnv env{mem};
};

}  // namespace est::cli_test
