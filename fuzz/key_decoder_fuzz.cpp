// libFuzzer target: arbitrary bursts of terminal input through the key
// decoder. The first byte picks the character set; after it each byte is one
// byte of input, except that 0xFF and the byte after it are one curses key
// code (KEY_MIN + that byte, which takes in KEY_RESIZE and the function keys).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/terminal/term_keys.h"

// curses after the standard headers: its macros would otherwise clash with them.
#include <curses.h>

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "key decoder fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace est;
  if (size == 0) return 0;
  const KeyCharset charset = (data[0] & 1) ? KeyCharset::kUtf8 : KeyCharset::kSingleByte;
  std::vector<CursesInput> batch;
  size_t resizes = 0, ctrlZ = 0, escapes = 0;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFF && i + 1 < size) {
      const int code = KEY_MIN + data[++i];
      batch.push_back(CursesInput{true, code});
      if (code == KEY_RESIZE) ++resizes;
    } else {
      batch.push_back(CursesInput{false, data[i]});
      if (data[i] == 26) ++ctrlZ;
      if (data[i] == 27) ++escapes;
    }
  }
  (void)EndsInsideCharacter(batch, charset);
  std::deque<Key> keys;
  const bool suspend = DecodeKeys(batch, charset, keys);

  if (keys.size() > batch.size()) Fail("more keys than input");
  static const std::set<uint8_t> kScanCodes = {
      0,           keys::kShiftTab, keys::kF1,     keys::kF2,    keys::kF3,    keys::kF4,
      keys::kF5,   keys::kF6,       keys::kF7,     keys::kF8,    keys::kF9,    keys::kF10,
      keys::kHome, keys::kUp,       keys::kPageUp, keys::kLeft,  keys::kRight, keys::kEnd,
      keys::kDown, keys::kPageDown, keys::kInsert, keys::kDelete};
  for (const Key& k : keys) {
    if (k.extended && kScanCodes.count(k.code) == 0) Fail("an extended key no one knows");
    if (!k.extended && k.code == 0) Fail("a NUL character key");
  }
  if (escapes == 0) {
    // Without ESC every input item but Ctrl-Z and a resize makes a key of its
    // own, or (UTF-8) shares one with at most three others.
    const size_t items = batch.size() - resizes - ctrlZ;
    if (charset == KeyCharset::kSingleByte && keys.size() != items) Fail("a byte lost or doubled");
    if (keys.size() * 4 < items) Fail("bytes lost");
    if (suspend != (ctrlZ > 0)) Fail("Ctrl-Z not read as the suspension");
  }
  return 0;
}
