#include "platform/ending_cleanup.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <iterator>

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

namespace {

constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,  SIGTRAP,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// SIGIO and the real-time signals end a process too; the real-time ones are
// known only at run time (the C library keeps the first few for itself).
std::vector<int> ListEndingSignals() {
  std::vector<int> all(std::begin(kEndingSignals), std::end(kEndingSignals));
  all.push_back(SIGIO);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) all.push_back(s);
  return all;
}

// Holders nest (one thread holds them: the program's own); the mask from
// before the first is put back by the last.
int gHolders = 0;
sigset_t gBeforeHold;

}  // namespace

const std::vector<int>& EndingSignals() {
  static const std::vector<int> all = ListEndingSignals();
  return all;
}

EndingSignalsHeld::EndingSignalsHeld() {
  if (gHolders++ > 0) return;
  sigset_t set;
  sigemptyset(&set);
  for (int s : EndingSignals()) sigaddset(&set, s);
  pthread_sigmask(SIG_BLOCK, &set, &gBeforeHold);
}

EndingSignalsHeld::~EndingSignalsHeld() {
  // A signal that came meanwhile is delivered here, as the mask is lifted.
  if (--gHolders == 0) pthread_sigmask(SIG_SETMASK, &gBeforeHold, nullptr);
}

}  // namespace est
