// The one file that must not outlive a signal that ends the program: the
// hidden temporary file of an export being written. The ending handler
// removes it; everything it touches is prepared beforehand, so that the
// removal is async-signal-safe.
#pragma once
#include <string>

namespace est {

// From now on, a signal that ends the program removes `path` (one at a time:
// a second call takes the place of the first).
void RemoveOnEndingSignal(const std::string& path);
// The file is renamed or removed: nothing to do any more.
void ForgetEndingRemoval();
// For the ending handler: removes the file recorded, if any. Async-signal-safe.
void RemoveEndingLeftover();

}  // namespace est
