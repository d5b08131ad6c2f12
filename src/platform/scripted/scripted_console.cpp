#include "platform/scripted/scripted_console.h"

#include <algorithm>

namespace est {

void ScriptedConsole::PushKey(Key key, double at) { keys_.push_back(Timed{key, at}); }

void ScriptedConsole::PushKeys(std::initializer_list<Key> keys) {
  for (Key k : keys) PushKey(k);
}

void ScriptedConsole::Type(std::string_view chars) {
  for (char c : chars) PushKey(Key::Char(static_cast<uint8_t>(c)));
}

Key ScriptedConsole::ReadKey() {
  if (onReadKey) onReadKey(*this);
  if (keys_.empty()) throw ScriptExhausted{};
  Timed t = keys_.front();
  keys_.pop_front();
  now_ = std::max(now_, t.at);
  return t.key;
}

std::optional<Key> ScriptedConsole::PollKey() {
  if (keys_.empty() || keys_.front().at > now_) return std::nullopt;
  Key k = keys_.front().key;
  keys_.pop_front();
  return k;
}

void ScriptedConsole::Pause(int seconds) {
  double until = now_ + seconds;
  if (!keys_.empty() && keys_.front().at < until)
    now_ = std::max(now_, keys_.front().at);
  else
    now_ = until;
}

}  // namespace est
