// The test console: keys from a list (optionally at given virtual times), a
// virtual clock so a pause costs no real time, and a speaker that counts.
#pragma once
#include <deque>
#include <functional>
#include <string_view>

#include "platform/console.h"

namespace est {

// Thrown by ReadKey when the script has no key left: the way a test run ends.
struct ScriptExhausted {};

class ScriptedConsole : public Console {
 public:
  // --- keys ---
  void PushKey(Key key, double at = 0.0);
  void PushKeys(std::initializer_list<Key> keys);
  // Each byte becomes an ordinary key.
  void Type(std::string_view chars);
  size_t pendingKeys() const { return keys_.size(); }
  // Called at every ReadKey before the key is taken (the editor is waiting).
  std::function<void(ScriptedConsole&)> onReadKey;

  // --- clock and speaker ---
  double now() const { return now_; }
  int bells() const { return bells_; }
  int tones() const { return tones_; }

  // --- Console ---
  TextScreen& Screen() override { return screen_; }
  Key ReadKey() override;
  std::optional<Key> PollKey() override;
  void Bell() override { ++bells_; }
  void Tone() override { ++tones_; }
  void Pause(int seconds) override;

 private:
  struct Timed {
    Key key;
    double at;
  };

  TextScreen screen_;
  std::deque<Timed> keys_;
  double now_ = 0.0;
  int bells_ = 0;
  int tones_ = 0;
};

}  // namespace est
