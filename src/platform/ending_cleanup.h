// The one file that must not outlive a signal that ends the program: the
// hidden temporary file of an export being written. The ending handler
// removes it; everything it touches is prepared beforehand, so that the
// removal is async-signal-safe.
#pragma once
#include <string>
#include <vector>

namespace est {

// From now on, a signal that ends the program removes `path` (one at a time:
// a second call takes the place of the first).
void RemoveOnEndingSignal(const std::string& path);
// The file is renamed or removed: nothing to do any more.
void ForgetEndingRemoval();
// For the ending handler: removes the file recorded, if any. Async-signal-safe.
void RemoveEndingLeftover();

// Every signal whose default would end the program, apart from the crashes
// (SIGSEGV and the like) and the two that cannot be caught.
const std::vector<int>& EndingSignals();

// While one lives, the ending signals are held back: one that comes waits,
// and is acted on when the last holder goes. A save holds them over its
// writes, so that a signal cannot leave a record in one file only.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

}  // namespace est
