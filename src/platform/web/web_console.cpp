#include "platform/web/web_console.h"

#include <emscripten.h>

namespace est {
namespace {

// The page's side (site/form.js): Module.est holds the grid, the key queue
// and the speaker.

EM_JS(void, est_web_glyphs, (const int* unicode), {
  const table = [];
  for (let i = 0; i < 256; ++i) table.push(String.fromCodePoint(HEAP32[(unicode >> 2) + i]));
  Module.est.setGlyphs(table);
});

EM_JS(void, est_web_draw, (const unsigned char* cells, int row, int col, int visible),
      { Module.est.draw(HEAPU8.subarray(cells, cells + 4000), row, col, visible); });

// A key as extended * 256 + code, or -1.
EM_JS(int, est_web_poll_key, (), { return Module.est.pollKey(); });

// Waits for a key (kept in the queue) or `ms` milliseconds (-1: no limit);
// the browser runs meanwhile.
EM_ASYNC_JS(void, est_web_wait, (int ms), { await Module.est.waitKey(ms); });

EM_JS(void, est_web_sound, (int hz, int ms), { Module.est.sound(hz, ms); });

EM_JS(void, est_web_ended, (), { Module.est.ended(); });

Key KeyOf(int k) { return Key{(k & 0x100) != 0, static_cast<uint8_t>(k & 0xff)}; }

}  // namespace

WebConsole::WebConsole(char32_t (*glyph)(uint8_t)) {
  int unicode[256];
  for (int i = 0; i < 256; ++i) unicode[i] = static_cast<int>(glyph(static_cast<uint8_t>(i)));
  est_web_glyphs(unicode);
}

WebConsole::~WebConsole() {
  Draw();
  est_web_ended();
}

void WebConsole::Draw() {
  if (screen_.version() == drawn_) return;
  drawn_ = screen_.version();
  const auto& page = screen_.pageCells(screen_.page());
  est_web_draw(reinterpret_cast<const unsigned char*>(page.data()), screen_.row(), screen_.col(),
               screen_.cursorVisible() ? 1 : 0);
}

Key WebConsole::ReadKey() {
  Draw();
  for (;;) {
    const int k = est_web_poll_key();
    if (k >= 0) return KeyOf(k);
    est_web_wait(-1);
  }
}

std::optional<Key> WebConsole::PollKey() {
  const int k = est_web_poll_key();
  if (k < 0) return std::nullopt;
  return KeyOf(k);
}

void WebConsole::ShowNow() {
  Draw();
  est_web_wait(0);  // lets the browser paint it
}

void WebConsole::Bell() { est_web_sound(800, 120); }

// One tick of the PC's clock at 440 Hz.
void WebConsole::Tone() { est_web_sound(440, 55); }

void WebConsole::Pause(int seconds) {
  Draw();
  est_web_wait(seconds * 1000);
}

}  // namespace est
