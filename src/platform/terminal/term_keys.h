// Keys from curses in the program's terms: ordinary keys as their code page
// 437 byte, the keys the editor knows as extended keys with their scan codes,
// and every other key as an extended key no one accepts (scan code 0).
#pragma once
#include <deque>
#include <vector>

#include "platform/keys.h"

namespace est {

// One result of wgetch: a function key (keycode true) or one byte of input.
struct CursesInput {
  bool keycode = false;
  int value = 0;
};

// How the terminal's bytes make characters: UTF-8 sequences, or one byte
// each in the locale's single-byte character set (in the C locale every byte
// above 127 is then a key no field takes).
enum class KeyCharset { kUtf8, kSingleByte };

// Adds the escape sequences that terminals send for the editor's keys but
// that the terminal description in use may not list (Home and End inside
// tmux, F1-F4 as ESC O P..S under TERM=linux, and so on).
void DefineExtraKeySequences();

// Turns one batch of input, read together (one burst, within the Esc delay),
// into keys, in order; every byte ends up in some key. An escape sequence
// that curses passed on as bytes is one key: the editor's key when it is one
// of the sequences above, else an unknown key; ESC followed by anything else
// in the same burst (Alt + a key) is one unknown key too, so that only a lone
// Esc is Esc. A byte that makes no character is an unknown key of its own.
// Ctrl-Z (byte 26) makes no key: the result is true when the batch held one,
// and the caller suspends the program.
bool DecodeKeys(const std::vector<CursesInput>& batch, KeyCharset charset, std::deque<Key>& out);

// True when the batch ends inside a UTF-8 character: its last bytes are
// still on their way, and the caller waits a moment for them.
bool EndsInsideCharacter(const std::vector<CursesInput>& batch, KeyCharset charset);

}  // namespace est
