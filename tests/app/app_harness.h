// Runs the whole program on the scripted backend: keys in, then the screen
// pages, the cursor, the record and the loop state out.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "platform/fault_env.h"
#include "platform/keys.h"
#include "platform/scripted/memory_env.h"
#include "platform/scripted/scripted_console.h"

namespace est::apptest {

inline Key Fn(int n) { return Key::Ext(static_cast<uint8_t>(keys::kF1 + n - 1)); }
inline const Key kEnter = Key::Char(keys::kEnter);
inline const Key kTab = Key::Char(keys::kTab);
inline const Key kEsc = Key::Char(keys::kEsc);
inline const Key kBackspace = Key::Char(keys::kBackspace);
inline const Key kUp = Key::Ext(keys::kUp);
inline const Key kDown = Key::Ext(keys::kDown);
inline const Key kShiftTab = Key::Ext(keys::kShiftTab);
inline const Key kHome = Key::Ext(keys::kHome);

// What the program looked like each time it waited for a key.
struct Wait {
  int field = 0;  // the main loop's current field
  int page = 0;   // the screen page shown
  int row = 0;    // cursor
  int col = 0;
};

// The scripted console with a look at the screen as each pause begins (the
// notices that a pause shows are gone by the next key read).
class PeekingConsole : public ScriptedConsole {
 public:
  void Pause(int seconds) override {
    if (onPause) onPause(seconds);
    ScriptedConsole::Pause(seconds);
  }
  std::function<void(int seconds)> onPause;
};

class AppRun {
 public:
  // The title screen takes the first key and drops a second one that is
  // already waiting; both are given here, so the keys a test pushes all reach
  // the main form.
  AppRun() {
    con.PushKey(Key::Char(' '));
    con.PushKey(Key::Char(' '));
    con.onReadKey = [this](ScriptedConsole&) {
      const TextScreen& s = con.Screen();
      waits.push_back(Wait{app.loop().currentField, s.page(), s.row(), s.col()});
      if (onWait) onWait();
    };
  }

  // Keys to reach main field `k` from field 1 (Tab skips the positions that
  // are not edited).
  void TabTo(int k) {
    int n = k <= 5 ? k - 1 : k - 2;
    for (int i = 0; i < n; ++i) con.PushKey(kTab);
  }
  void Keys(std::initializer_list<Key> ks) { con.PushKeys(ks); }
  void Type(std::string_view chars) { con.Type(chars); }

  // Runs the program until the keys run out (true) or it ends (false, with
  // its exit status in `status`).
  bool Run() {
    try {
      status = app.Run();
      return false;
    } catch (const ScriptExhausted&) {
      return true;
    }
  }

  const TextScreen& screen() { return con.Screen(); }
  const ClientRecord& rec() const { return app.record(); }
  // `len` characters of page `page` from row, col.
  std::string Text(int row, int col, int len, int page = 0) {
    return screen().RowText(page, row).substr(col - 1, len);
  }
  uint8_t Attr(int row, int col, int page = 0) { return screen().at(page, row, col).attr; }
  // The last wait: where the editor stands now.
  const Wait& now() const { return waits.back(); }

  // Keys and screen; files and printer in memory, behind faults a test sets.
  PeekingConsole con;
  MemoryEnv mem;
  FaultEnv env{mem};
  App app{con, env};
  int status = -1;
  std::vector<Wait> waits;
  std::function<void()> onWait;
};

}  // namespace est::apptest
