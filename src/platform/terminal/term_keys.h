// Keys from curses in the program's terms: ordinary keys as their code page
// 437 byte, the keys the editor knows as extended keys with their scan codes,
// and every other key as an extended key no one accepts (scan code 0).
#pragma once
#include <deque>
#include <vector>

#include "platform/keys.h"

namespace est {

// One result of wget_wch: a function key (keycode true) or a character.
struct CursesInput {
  bool keycode = false;
  int value = 0;
};

// Adds the escape sequences that terminals send for the editor's keys but
// that the terminal description in use may not list (Home and End inside
// tmux, F1-F4 as ESC O P..S under TERM=linux, and so on).
void DefineExtraKeySequences();

// Turns one batch of input, read together, into keys. An escape sequence that
// curses did not recognise arrives as ESC followed by its bytes; it becomes a
// single unknown key instead of an Esc and a few characters.
void DecodeKeys(const std::vector<CursesInput>& batch, std::deque<Key>& out);

}  // namespace est
