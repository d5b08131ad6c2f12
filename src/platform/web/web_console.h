// The browser's console: the shown page drawn into the form page's grid of
// 25 lines, keys from the page's key handler, the tone through Web Audio.
// A key wait or a pause yields to the browser (Asyncify), so the page is
// never frozen while the program waits.
#pragma once
#include "platform/console.h"

namespace est {

class WebConsole : public Console {
 public:
  // `glyph`: the Unicode character shown for a code page 437 byte.
  explicit WebConsole(char32_t (*glyph)(uint8_t));
  // Tells the page that the program has ended.
  ~WebConsole() override;
  TextScreen& Screen() override { return screen_; }
  Key ReadKey() override;
  std::optional<Key> PollKey() override;
  void ShowNow() override;
  void Bell() override;
  void Tone() override;
  void Pause(int seconds) override;

 private:
  void Draw();

  TextScreen screen_;
  uint64_t drawn_ = ~uint64_t{0};
};

}  // namespace est
