// Everything a scripted run of the program reaches: a scripted console, and
// files in memory behind a FaultEnv, so that a test can strike any of them.
#pragma once
#include "platform/fault_env.h"
#include "platform/scripted/memory_env.h"
#include "platform/scripted/scripted_console.h"

namespace est {

struct ScriptedSystem {
  ScriptedConsole con;
  MemoryEnv mem;
  FaultEnv env{mem};
};

}  // namespace est
