#include "platform/ending_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace est {

namespace {
// The path is written only while `armed` is 0, so a handler never reads a
// path half copied.
char gPath[PATH_MAX];
volatile sig_atomic_t gArmed = 0;
}  // namespace

void RemoveOnEndingSignal(const std::string& path) {
  gArmed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (path.size() >= sizeof gPath) return;  // such a path cannot be created anyway
  std::memcpy(gPath, path.c_str(), path.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gArmed = 1;
}

void ForgetEndingRemoval() { gArmed = 0; }

void RemoveEndingLeftover() {
  if (!gArmed) return;
  gArmed = 0;
  ::unlink(gPath);
}

}  // namespace est
