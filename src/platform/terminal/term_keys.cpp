#include "platform/terminal/term_keys.h"

#include <cwchar>
#include <string>

// curses after the standard headers: its macros would otherwise clash with them.
#include <curses.h>

#include "platform/plain_text.h"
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

constexpr int kEscByte = 27;
constexpr int kCtrlZ = 26;

// A character (its Unicode value; ASCII for the bytes below 128) as a key.
Key FromChar(char32_t ch) {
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
  int byte = cp437::FromUnicode(ch);
  if (byte < 0) return kUnknown;
  return Key::Char(static_cast<uint8_t>(byte));
}

bool IsByte(const CursesInput& in, int low, int high) {
  return !in.keycode && in.value >= low && in.value <= high;
}
bool IsChar(const CursesInput& in, int ch) { return IsByte(in, ch, ch); }

// The length of the UTF-8 character that `lead` starts, 0 when it starts none.
size_t Utf8Length(const CursesInput& lead) {
  if (IsByte(lead, 0xC2, 0xDF)) return 2;
  if (IsByte(lead, 0xE0, 0xEF)) return 3;
  if (IsByte(lead, 0xF0, 0xF4)) return 4;
  return 0;
}

// The character that starts at batch[i] (a byte, not ESC): sets `key` and
// gives the number of bytes it takes. A byte that starts no whole character
// is a key of its own that no field takes.
size_t ReadCharacter(const std::vector<CursesInput>& batch, size_t i, KeyCharset charset,
                     Key& key) {
  const int lead = batch[i].value;
  key = kUnknown;
  if (lead < 0x80) {
    key = FromChar(static_cast<char32_t>(lead));
    return 1;
  }
  if (charset == KeyCharset::kSingleByte) {
    const wint_t wc = std::btowc(lead);
    if (wc != WEOF) key = FromChar(static_cast<char32_t>(wc));
    return 1;
  }
  const size_t n = Utf8Length(batch[i]);
  if (n == 0 || i + n > batch.size()) return 1;
  unsigned char bytes[4] = {static_cast<unsigned char>(lead)};
  for (size_t k = 1; k < n; ++k) {
    if (!IsByte(batch[i + k], 0x80, 0xBF)) return 1;
    bytes[k] = static_cast<unsigned char>(batch[i + k].value);
  }
  // Overlong forms, surrogates and values past U+10FFFF make no character.
  char32_t cp = 0;
  if (Utf8Character(bytes, n, cp) == n) key = FromChar(cp);
  return n;
}

// The escape sequences terminals send for the editor's keys, whether or not
// the terminal description in use lists them: given to curses at start, and
// read here too when curses passes one on as bytes.
struct Seq {
  const char* bytes;
  int code;
};
constexpr Seq kSeqs[] = {
    {"\033[1~", KEY_HOME},  {"\033[7~", KEY_HOME},  {"\033[H", KEY_HOME},   {"\033OH", KEY_HOME},
    {"\033[4~", KEY_END},   {"\033[8~", KEY_END},   {"\033[F", KEY_END},    {"\033OF", KEY_END},
    {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    {"\033[Z", KEY_BTAB},   {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},
    {"\033[D", KEY_LEFT},   {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT},
    {"\033OD", KEY_LEFT},   {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},
    {"\033OS", KEY_F(4)},   {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)}, {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},
    {"\033[[D", KEY_F(4)},  {"\033[[E", KEY_F(5)},  {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},
    {"\033[18~", KEY_F(7)}, {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)},
    {"\033OM", KEY_ENTER},
};

// A CSI (ESC [ parameters, intermediates, final) or SS3 (ESC O final)
// sequence from batch[j], the byte after its ESC: how many items of it
// arrived; 0 when batch[j] starts neither.
size_t SequenceLength(const std::vector<CursesInput>& batch, size_t j) {
  size_t k = j + 1;
  if (IsChar(batch[j], '[')) {
    if (k < batch.size() && IsChar(batch[k], '[')) {
      ++k;  // the Linux console's F1-F5: ESC [ [ A..E
    } else {
      while (k < batch.size() && IsByte(batch[k], 0x20, 0x3F)) ++k;
    }
  } else if (!IsChar(batch[j], 'O')) {
    return 0;
  }
  if (k < batch.size() && IsByte(batch[k], 0x40, 0x7E)) ++k;
  return k - j;
}

// What came at once after an ESC at batch[j - 1]: how many items belong to
// it. An escape sequence curses did not know (as much of it as arrived), or
// the one key or character that Alt was held with (Alt-Esc may bring a whole
// sequence after its second ESC).
size_t EscapeTailLength(const std::vector<CursesInput>& batch, size_t j, KeyCharset charset) {
  if (size_t seq = SequenceLength(batch, j)) return seq;
  if (batch[j].keycode) return 1;
  if (IsChar(batch[j], kEscByte)) {
    return j + 1 < batch.size() ? 1 + SequenceLength(batch, j + 1) : 1;
  }
  Key ignored;
  return ReadCharacter(batch, j, charset, ignored);
}

// The key of the `length` items from batch[i], an ESC and what came with it:
// a sequence of the table above, or a key no field takes.
Key SequenceKey(const std::vector<CursesInput>& batch, size_t i, size_t length) {
  std::string bytes;
  for (size_t k = i; k < i + length; ++k) {
    if (batch[k].keycode) return kUnknown;
    bytes += static_cast<char>(batch[k].value);
  }
  for (const Seq& s : kSeqs)
    if (bytes == s.bytes) return FromKeycode(s.code);
  return kUnknown;
}

}  // namespace

void DefineExtraKeySequences() {
  for (const Seq& s : kSeqs) {
    // A sequence that already means one of the editor's keys in this
    // terminal's description keeps that meaning; any other binding (some
    // descriptions give ESC [ Z a key of their own) gives way.
    int known = key_defined(s.bytes);
    if (known > 0 && FromKeycode(known) != kUnknown) continue;
    define_key(s.bytes, s.code);
  }
}

bool DecodeKeys(const std::vector<CursesInput>& batch, KeyCharset charset, std::deque<Key>& out) {
  bool suspend = false;
  for (size_t i = 0; i < batch.size();) {
    const CursesInput& in = batch[i];
    if (in.keycode) {
      if (in.value != KEY_RESIZE) out.push_back(FromKeycode(in.value));
      ++i;
    } else if (in.value == kEscByte) {
      // Only an Esc that nothing followed at once is the Esc key.
      if (i + 1 == batch.size()) {
        out.push_back(Key::Char(keys::kEsc));
        ++i;
      } else {
        const size_t length = 1 + EscapeTailLength(batch, i + 1, charset);
        out.push_back(SequenceKey(batch, i, length));
        i += length;
      }
    } else if (in.value == kCtrlZ) {
      suspend = true;
      ++i;
    } else {
      Key key;
      i += ReadCharacter(batch, i, charset, key);
      out.push_back(key);
    }
  }
  return suspend;
}

bool EndsInsideCharacter(const std::vector<CursesInput>& batch, KeyCharset charset) {
  if (charset != KeyCharset::kUtf8) return false;
  // The last lead byte among the final three items, with only continuation
  // bytes after it.
  for (size_t back = 1; back <= 3 && back <= batch.size(); ++back) {
    const CursesInput& in = batch[batch.size() - back];
    if (IsByte(in, 0x80, 0xBF)) continue;
    return Utf8Length(in) > back;
  }
  return false;
}

}  // namespace est
