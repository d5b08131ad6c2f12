// Code page 437, the character set of the screen model, in terms the terminal
// understands: each byte's Unicode character, the reverse for typed keys, and
// the curses line-drawing character where the locale cannot show Unicode.
#pragma once
#include <cstdint>

namespace est::cp437 {

// The Unicode character drawn for a code page 437 byte (0 and 255 as blanks).
char32_t ToUnicode(uint8_t byte);
// The byte for a typed Unicode character, or -1 when code page 437 lacks it.
// Only the printable characters count: control characters stay themselves.
int FromUnicode(char32_t ch);
// Where the locale cannot show a byte's character: a curses line-drawing
// character (as an ACS index letter, e.g. 'q' for a horizontal line) or 0,
// and an ASCII stand-in for everything else.
char AcsLetter(uint8_t byte);
char AsciiStandIn(uint8_t byte);

}  // namespace est::cp437
