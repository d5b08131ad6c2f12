/*
 * Holds the code page 437 table to a handful of known characters in both directions, then to a
 * round trip over bytes 128 to 254.
 */
#include "platform/terminal/term_cp437.h"

#include <gtest/gtest.h>

namespace est {
namespace {

TEST(Cp437, KnownCharactersBothWays) {
  struct Case {
    int byte;
    char32_t ch;
  } cases[] = {{0xAD, U'¡'}, {0xA8, U'¿'}, {0x82, U'é'}, {0x80, U'Ç'}, {0xC4, U'─'},
               {0xCD, U'═'}, {0xC9, U'╔'}, {0xBC, U'╝'}, {0xB3, U'│'}, {0xDB, U'█'},
               {0xE1, U'ß'}, {0xFE, U'■'}, {'A', U'A'},  {'~', U'~'}};
  for (const Case& c : cases) {
    EXPECT_EQ(cp437::ToUnicode(static_cast<uint8_t>(c.byte)), c.ch) << c.byte;
    EXPECT_EQ(cp437::FromUnicode(c.ch), c.byte) << c.byte;
  }
  // The code page has no euro sign; -1 lies outside the byte range, so it can't be mistaken for a
  // character.
  EXPECT_EQ(cp437::FromUnicode(U'€'), -1);
  EXPECT_EQ(cp437::ToUnicode(0), U' ');
}

TEST(Cp437, EveryUpperByteHasItsOwnCharacter) {
  // A slip in the table (a missing or doubled entry) breaks the round trip.
  for (int b = 128; b < 255; ++b)
    EXPECT_EQ(cp437::FromUnicode(cp437::ToUnicode(static_cast<uint8_t>(b))), b) << b;
}

}  // namespace
}  // namespace est
