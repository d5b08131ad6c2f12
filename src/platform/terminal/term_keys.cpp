#include "platform/terminal/term_keys.h"

#include <curses.h>

#include "platform/terminal/term_cp437.h"

namespace est {

namespace {

constexpr Key kUnknown = Key::Ext(0);

Key FromKeycode(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(10))
    return Key::Ext(static_cast<uint8_t>(keys::kF1 + code - KEY_F(1)));
  switch (code) {
    case KEY_UP:
      return Key::Ext(keys::kUp);
    case KEY_DOWN:
      return Key::Ext(keys::kDown);
    case KEY_LEFT:
      return Key::Ext(keys::kLeft);
    case KEY_RIGHT:
      return Key::Ext(keys::kRight);
    case KEY_HOME:
    case KEY_FIND:
    case KEY_A1:
      return Key::Ext(keys::kHome);
    case KEY_END:
    case KEY_SELECT:
    case KEY_C1:
      return Key::Ext(keys::kEnd);
    case KEY_PPAGE:
    case KEY_A3:
      return Key::Ext(keys::kPageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return Key::Ext(keys::kPageDown);
    case KEY_IC:
      return Key::Ext(keys::kInsert);
    case KEY_DC:
      return Key::Ext(keys::kDelete);
    case KEY_BTAB:
      return Key::Ext(keys::kShiftTab);
    case KEY_ENTER:
      return Key::Char(keys::kEnter);
    case KEY_BACKSPACE:
      return Key::Char(keys::kBackspace);
    default:
      return kUnknown;
  }
}

Key FromChar(int ch) {
  switch (ch) {
    case '\r':
    case '\n':
      return Key::Char(keys::kEnter);
    case '\t':
      return Key::Char(keys::kTab);
    case 8:
    case 127:
      return Key::Char(keys::kBackspace);
    case 0:
      return kUnknown;
    default:
      break;
  }
  int byte = cp437::FromUnicode(static_cast<char32_t>(ch));
  if (byte < 0) return kUnknown;
  return Key::Char(static_cast<uint8_t>(byte));
}

bool IsChar(const CursesInput& in, int ch) { return !in.keycode && in.value == ch; }

}  // namespace

void DefineExtraKeySequences() {
  struct Seq {
    const char* bytes;
    int code;
  };
  static const Seq kSeqs[] = {
      {"\033[1~", KEY_HOME},   {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},
      {"\033OH", KEY_HOME},    {"\033[4~", KEY_END},   {"\033[8~", KEY_END},
      {"\033[F", KEY_END},     {"\033OF", KEY_END},    {"\033[2~", KEY_IC},
      {"\033[3~", KEY_DC},     {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
      {"\033[Z", KEY_BTAB},    {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},
      {"\033[C", KEY_RIGHT},   {"\033[D", KEY_LEFT},   {"\033OA", KEY_UP},
      {"\033OB", KEY_DOWN},    {"\033OC", KEY_RIGHT},  {"\033OD", KEY_LEFT},
      {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},
      {"\033OS", KEY_F(4)},    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)},
      {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)}, {"\033[[A", KEY_F(1)},
      {"\033[[B", KEY_F(2)},   {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},
      {"\033[[E", KEY_F(5)},   {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},
      {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)},
      {"\033[21~", KEY_F(10)}, {"\033OM", KEY_ENTER},
  };
  for (const Seq& s : kSeqs) {
    // A sequence that already means one of the editor's keys in this
    // terminal's description keeps that meaning; any other binding (some
    // descriptions give ESC [ Z a key of their own) gives way.
    int known = key_defined(s.bytes);
    if (known > 0 && FromKeycode(known) != kUnknown) continue;
    define_key(s.bytes, s.code);
  }
}

void DecodeKeys(const std::vector<CursesInput>& batch, std::deque<Key>& out) {
  for (size_t i = 0; i < batch.size(); ++i) {
    const CursesInput& in = batch[i];
    if (in.keycode) {
      if (in.value != KEY_RESIZE) out.push_back(FromKeycode(in.value));
      continue;
    }
    if (in.value == 27 && i + 1 < batch.size() &&
        (IsChar(batch[i + 1], '[') || IsChar(batch[i + 1], 'O'))) {
      // ESC [ parameters... final, or ESC O final: one key curses does not know.
      bool csi = IsChar(batch[i + 1], '[');
      size_t j = i + 2;
      if (csi) {
        while (j < batch.size() && !batch[j].keycode && batch[j].value >= 0x20 &&
               batch[j].value < 0x40)
          ++j;
      }
      if (j < batch.size() && !batch[j].keycode && batch[j].value >= 0x40 &&
          batch[j].value <= 0x7E) {
        out.push_back(kUnknown);
        i = j;
        continue;
      }
    }
    out.push_back(in.value == 27 ? Key::Char(keys::kEsc) : FromChar(in.value));
  }
}

}  // namespace est
