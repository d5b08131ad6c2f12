/*
 * Checks where the text screen's cursor and cells end up after writes at its edges, when it
 * scrolls, and how colours and pages keep apart.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

namespace est {
namespace {

TEST(TextScreen, WriteWrapsButNeverScrollsWithoutLineEnd) {
  TextScreen s;
  s.Locate(1, 1);
  s.Write("top");
  s.Locate(24, 5);
  s.Write(std::string(76, 'x'));  // reaches column 80 of row 24
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 1);
  s.Locate(25, 75);
  // Six characters fill columns 75 to 80; the other four neither scroll the page nor move the
  // cursor on.
  s.Write("0123456789");  // runs past column 80 of row 25
  EXPECT_EQ(s.RowText(0, 1).substr(0, 3), "top");
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 80);
}

TEST(TextScreen, LineEndOnLastRowScrolls) {
  TextScreen s;
  s.Locate(1, 1);
  s.Write("top");
  s.Locate(2, 1);
  s.Write("second");
  s.Locate(25, 1);
  s.WriteLine("bottom");
  EXPECT_EQ(s.RowText(0, 1).substr(0, 6), "second");
  EXPECT_EQ(s.RowText(0, 24).substr(0, 6), "bottom");
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 1);
}

TEST(TextScreen, ClearUsesCurrentColoursAndPagesAreSeparate) {
  TextScreen s;
  s.SetPage(1);
  s.SetColor(15, 1);
  s.Clear();
  EXPECT_EQ(s.at(1, 10, 10).attr, MakeAttr(15, 1));
  EXPECT_EQ(s.at(0, 10, 10).attr, MakeAttr(7, 0));
  // Foreground 28 is 16 + 12: fg() returns it whole, while the attribute byte carries the 16 as
  // its top bit.
  s.SetColor(28, 0);
  EXPECT_EQ(s.fg(), 28);
  EXPECT_EQ(s.attr() & 0x80, 0x80);
}

}  // namespace
}  // namespace est
