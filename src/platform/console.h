// The operator's console: the screen pages, the keyboard, the speaker and
// the pauses. The terminal backend (terminal/) serves the operator; the
// scripted console (scripted/) plays keys from a list inside a test.
#pragma once
#include <optional>

#include "platform/keys.h"
#include "platform/text_screen.h"

namespace est {

class Console {
 public:
  virtual ~Console() = default;

  virtual TextScreen& Screen() = 0;

  // Waits for one key, without echo. The shown page is on the terminal
  // before the wait begins.
  virtual Key ReadKey() = 0;
  // A waiting key, or nothing; does not wait.
  virtual std::optional<Key> PollKey() = 0;
  // Puts the shown page on the terminal now: for a message that must be seen
  // while a long step runs without a key wait (exporting, printing).
  virtual void ShowNow() {}

  virtual void Bell() = 0;
  // The 440 Hz tone of one clock tick (1/18.2 s): a refused key.
  virtual void Tone() = 0;
  // Waits whole seconds; a key press ends the wait early and stays queued.
  virtual void Pause(int seconds) = 0;
};

}  // namespace est
