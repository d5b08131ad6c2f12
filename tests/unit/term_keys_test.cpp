// The terminal's key decoder: what curses hands over (bytes and key codes,
// one burst at a time) to the program's keys.
#include "platform/terminal/term_keys.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

// curses after the standard headers: its macros would otherwise clash with them.
#include <curses.h>

namespace est {
namespace {

using In = std::vector<CursesInput>;

// Turns each byte into an input marked as no key code. Going through unsigned char keeps bytes
// above 127 positive: \xc3 goes in as 195, not as -61 where char is signed. A plain literal ends
// at its first NUL, so the NUL case below passes a string_view with its length.
In Bytes(std::string_view bytes) {
  In in;
  for (unsigned char b : bytes) in.push_back(CursesInput{false, b});
  return in;
}
// The true flag marks the number as a curses key code and not a byte, so that the decoder looks it
// up among the KEY_ values.
CursesInput Code(int keycode) { return CursesInput{true, keycode}; }
// Joins inputs into one burst, so that a case can mix bytes and key codes: Alt-Up is the byte ESC
// followed by KEY_UP.
In operator+(In a, const In& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the tests expect for input that stands for no key of the program. It is still queued as a
// key, so the cases also check how many refused keys a sequence gives.
constexpr Key kUnknown = Key::Ext(0);
constexpr Key kEsc = Key::Char(keys::kEsc);
constexpr Key C(uint8_t c) { return Key::Char(c); }
constexpr Key E(uint8_t scan) { return Key::Ext(scan); }

// Writes keys as text, so that one string comparison covers kind, code, order and count, and a
// failure prints readably. The letter keeps the two kinds apart where their codes are equal: Enter
// is " C13", while an extended key with code 13 would be " E13".
std::string Show(const std::deque<Key>& keys) {
  std::string out;
  for (const Key& k : keys) out += (k.extended ? " E" : " C") + std::to_string(k.code);
  return out;
}

// Failure messages show bytes in hex because a character cut short can't be printed as text. The
// buffer holds exactly a blank, two digits and the closing NUL; the unsigned char keeps %02x to
// two digits.
std::string Hex(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    char h[4];
    std::snprintf(h, sizeof h, " %02x", b);
    out += h;
  }
  return out;
}

// One burst and what it must decode to. The defaults let most rows stop after the keys; the
// members are filled by position, so a row that expects a suspend must name its charset too, as
// Ctrl-Z does.
struct Case {
  const char* what;
  In in;
  std::vector<Key> keys;
  KeyCharset charset = KeyCharset::kUtf8;
  bool suspend = false;
};

// The end of a burst settles what is ambiguous: ESC with nothing after it is the Esc key, ESC with
// a key after it is one refused Alt key, and a sequence cut off at the end is refused too.
TEST(DecodeKeys, BurstsBecomeKeysInOrder) {
  // Bytes above 127 of the single-byte case are read in the C locale: none
  // makes a character there.
  std::setlocale(LC_CTYPE, "C");
  const auto single = KeyCharset::kSingleByte;
  // Some literals are split because a hex escape takes in every hex digit that follows: "\x1bc"
  // would be read as the single escape 1bc, so the c starts a new literal. Letters such as x and q
  // are no hex digits and need no split.
  const Case cases[] = {
      // Ordinary keys as the terminal sends them.
      {"Enter", Bytes("\r"), {C(keys::kEnter)}},
      {"line feed", Bytes("\n"), {C(keys::kEnter)}},
      {"Tab", Bytes("\t"), {C(keys::kTab)}},
      {"Backspace as ^?", Bytes("\x7f"), {C(keys::kBackspace)}},
      {"Backspace as ^H", Bytes("\x08"), {C(keys::kBackspace)}},
      {"letters, digits, quote", Bytes("aZ7\""), {C('a'), C('Z'), C('7'), C('"')}},
      // Sequences curses passed on as bytes: the editor's keys.
      {"Shift-Tab", Bytes("\x1b[Z"), {E(keys::kShiftTab)}},
      {"F1-F4 as SS3",
       Bytes("\x1bOP\x1bOQ\x1bOR\x1bOS"),
       {E(keys::kF1), E(keys::kF2), E(keys::kF3), E(keys::kF4)}},
      {"F5-F10",
       Bytes("\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"),
       {E(keys::kF5), E(keys::kF6), E(keys::kF7), E(keys::kF8), E(keys::kF9), E(keys::kF10)}},
      {"F1 and F5 of the Linux console", Bytes("\x1b[[A\x1b[[E"), {E(keys::kF1), E(keys::kF5)}},
      {"Insert, Delete, Page Up, Page Down",
       Bytes("\x1b[2~\x1b[3~\x1b[5~\x1b[6~"),
       {E(keys::kInsert), E(keys::kDelete), E(keys::kPageUp), E(keys::kPageDown)}},
      {"Home and End inside tmux", Bytes("\x1b[1~\x1b[4~"), {E(keys::kHome), E(keys::kEnd)}},
      {"Home and End of xterm",
       Bytes("\x1b[H\x1b[F\x1bOH\x1bOF"),
       {E(keys::kHome), E(keys::kEnd), E(keys::kHome), E(keys::kEnd)}},
      {"arrows", Bytes("\x1b[A\x1bOB"), {E(keys::kUp), E(keys::kDown)}},
      // Key codes curses recognised.
      {"key codes",
       {Code(KEY_BTAB), Code(KEY_F(1)), Code(KEY_F(10)), Code(KEY_BACKSPACE), Code(KEY_ENTER),
        Code(KEY_HOME), Code(KEY_NPAGE)},
       {E(keys::kShiftTab), E(keys::kF1), E(keys::kF10), C(keys::kBackspace), C(keys::kEnter),
        E(keys::kHome), E(keys::kPageDown)}},
      {"key codes of no key of the editor",
       {Code(KEY_F(12)), Code(KEY_MOUSE)},
       {kUnknown, kUnknown}},
      {"a resize is no key", {Code(KEY_RESIZE)}, {}},
      // Unknown sequences: one refused key each, whatever follows.
      {"unknown CSI", Bytes("\x1b[99~x"), {kUnknown, C('x')}},
      {"Ctrl-Up", Bytes("\x1b[1;5A"), {kUnknown}},
      {"unknown SS3", Bytes("\x1bOx1"), {kUnknown, C('1')}},
      // Alt + a key: ESC and the key in one burst.
      {"Alt-x", Bytes("\x1bx"), {kUnknown}},
      {"Alt-X, Alt-C, Alt-Q",
       Bytes("\x1bX\x1b"
             "c\x1bq"),
       {kUnknown, kUnknown, kUnknown}},
      {"Alt-1 then 2",
       Bytes("\x1b"
             "12"),
       {kUnknown, C('2')}},
      {"Alt-[", Bytes("\x1b["), {kUnknown}},
      {"Alt-O", Bytes("\x1bO"), {kUnknown}},
      {"Alt-Enter", Bytes("\x1b\r"), {kUnknown}},
      {"Alt-Esc", Bytes("\x1b\x1b"), {kUnknown}},
      {"Alt-Esc then a",
       Bytes("\x1b\x1b"
             "a"),
       {kUnknown, C('a')}},
      {"Alt-Up as ESC and the sequence", Bytes("\x1b\x1b[A"), {kUnknown}},
      {"Alt-Up as ESC and the key code", Bytes("\x1b") + In{Code(KEY_UP)}, {kUnknown}},
      {"Alt-e-acute",
       Bytes("\x1b\xc3\xa9"
             "a"),
       {kUnknown, C('a')}},
      {"Alt-e-acute, one byte each", Bytes("\x1b\xc3\xa9"), {kUnknown, kUnknown}, single},
      {"Alt-Ctrl-Z does not suspend", Bytes("\x1b\x1a"), {kUnknown}},
      // A lone Esc, and partial sequences cut off by the end of the burst.
      {"lone Esc", Bytes("\x1b"), {kEsc}},
      {"a then Esc", Bytes("a\x1b"), {C('a'), kEsc}},
      {"partial CSI", Bytes("\x1b[1"), {kUnknown}},
      {"partial CSI then Enter", Bytes("\x1b[1;\r"), {kUnknown, C(keys::kEnter)}},
      // Control keys: ordinary keys that no field takes; Ctrl-Z suspends.
      {"Ctrl-C, Ctrl-\\, Ctrl-S, Ctrl-Q", Bytes("\x03\x1c\x13\x11"), {C(3), C(28), C(19), C(17)}},
      {"Ctrl-Z",
       Bytes("a\x1a"
             "b"),
       {C('a'), C('b')},
       KeyCharset::kUtf8,
       true},
      {"NUL", Bytes(std::string_view("\0", 1)), {kUnknown}},
      // Characters: code page 437 where it has them.
      {"UTF-8 paste", Bytes("Ab\xc3\xa9 Cd"), {C('A'), C('b'), C(130), C(' '), C('C'), C('d')}},
      {"inverted marks", Bytes("\xc2\xa1\xc2\xbf"), {C(173), C(168)}},
      {"euro sign", Bytes("\xe2\x82\xac"), {kUnknown}},
      {"four-byte character",
       Bytes("\xf0\x9f\x98\x80"
             "a"),
       {kUnknown, C('a')}},
      {"the same paste in the C locale",
       Bytes("Ab\xc3\xa9 Cd"),
       {C('A'), C('b'), kUnknown, kUnknown, C(' '), C('C'), C('d')},
       single},
      {"lead byte without its continuation", Bytes("\xc3 x"), {kUnknown, C(' '), C('x')}},
      {"lone continuation byte", Bytes("\xa9"), {kUnknown}},
      {"lead byte cut off by the burst", Bytes("a\xe2\x82"), {C('a'), kUnknown, kUnknown}},
      {"overlong slash", Bytes("\xc0\xaf"), {kUnknown, kUnknown}},
      {"overlong e-acute", Bytes("\xe0\x83\xa9"), {kUnknown}},
      {"surrogate", Bytes("\xed\xa0\x80"), {kUnknown}},
      {"past U+10FFFF", Bytes("\xf4\x90\x80\x80"), {kUnknown}},
  };
  for (const Case& c : cases) {
    // A new queue for each case, since DecodeKeys appends to what is already there.
    std::deque<Key> out;
    // Ctrl-Z is reported through the result alone and leaves no key: a, Ctrl-Z, b queues a and b
    // and returns true. After ESC it counts as an Alt key instead, and the result stays false.
    const bool suspend = DecodeKeys(c.in, c.charset, out);
    EXPECT_EQ(Show(out), Show(std::deque<Key>(c.keys.begin(), c.keys.end()))) << c.what;
    EXPECT_EQ(suspend, c.suspend) << c.what;
  }
}

// Keys still waiting from an earlier burst must be neither lost nor overtaken: q stays in front of
// the new keys.
TEST(DecodeKeys, KeysOfABurstFollowThoseAlreadyQueued) {
  std::deque<Key> out = {C('q')};
  // The ESC takes only the x with it, so the y after it is a key of its own.
  DecodeKeys(Bytes("\x1bx") + Bytes("y"), KeyCharset::kUtf8, out);
  EXPECT_EQ(Show(out), Show({C('q'), kUnknown, C('y')}));
}

// True only when the burst stops between the bytes of a UTF-8 character: e2 82 still lacks a byte,
// e2 82 ac is complete. A lone continuation byte begins nothing, and in a single-byte charset no
// character can be cut. DecodeKeys gives one refused key for each byte of such a tail.
TEST(EndsInsideCharacter, OnlyAUtf8CharacterCutShort) {
  const struct {
    std::string_view bytes;
    KeyCharset charset;
    bool inside;
  } cases[] = {
      {"", KeyCharset::kUtf8, false},
      {"a", KeyCharset::kUtf8, false},
      {"\xc3", KeyCharset::kUtf8, true},
      {"a\xe2\x82", KeyCharset::kUtf8, true},
      {"\xf0\x9f\x98", KeyCharset::kUtf8, true},
      {"\xe2\x82\xac", KeyCharset::kUtf8, false},
      {"\xa9", KeyCharset::kUtf8, false},
      {"\xc3", KeyCharset::kSingleByte, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EndsInsideCharacter(Bytes(c.bytes), c.charset), c.inside) << Hex(c.bytes);
}

}  // namespace
}  // namespace est
