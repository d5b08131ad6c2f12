// The fixed layout of the main form: what it leaves unwritten, the colours and
// cursor it leaves, and that it paints only the page written to.
#include <gtest/gtest.h>

#include "screens/main_screen.h"

namespace est {
namespace {

// Every cell of the page written to holds 'x', so that cells the layout does
// not write can be told from blanks it writes.
void FillWithMarks(TextScreen& s) {
  s.SetColor(7, 0);
  s.Clear();
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    s.Locate(row, 1);
    s.Write(std::string(TextScreen::kCols, 'x'));
  }
  s.SetColor(7, 0);
}

TEST(DrawMainScreen, LeavesRowSixteenOnTheLeftAndColumnEightyOfTheKeyBarUnwritten) {
  TextScreen s;
  FillWithMarks(s);
  DrawMainScreen(s);
  const std::string row16 = s.RowText(0, 16);
  EXPECT_EQ(row16.substr(0, 46), std::string(46, 'x'));
  EXPECT_EQ(s.at(0, 24, 80).ch, 'x');
  EXPECT_EQ(s.at(0, 25, 80).ch, 'x');
  EXPECT_NE(s.at(0, 24, 79).ch, 'x');
  // The results box rows without a label hold only the two borders.
  for (int row : {18, 20, 22}) {
    EXPECT_EQ(s.at(0, row, 47).ch, 0xBA) << row;
    EXPECT_EQ(s.at(0, row, 80).ch, 0xBA) << row;
    EXPECT_EQ(s.RowText(0, row).substr(47, 32), std::string(32, 'x')) << row;
  }
  // Nothing scrolled: the heading is still on row 1.
  EXPECT_EQ(s.RowText(0, 1).substr(26, 16), "  Wages   Fed WH");
}

TEST(DrawMainScreen, LeavesLightGreyOnBlackAndTheCursorInTheCorner) {
  TextScreen s;
  s.SetColor(7, 0);
  s.Clear();
  DrawMainScreen(s);
  EXPECT_EQ(s.attr(), MakeAttr(7, 0));
  EXPECT_EQ(s.row(), 25);
  EXPECT_EQ(s.col(), 80);
}

TEST(DrawMainScreen, PaintsOnlyThePageWrittenToAndTheSamePictureTwice) {
  TextScreen s;
  s.SetPage(1);
  s.Clear();
  s.Write("schedule");
  s.SetPage(0);
  s.Clear();
  DrawMainScreen(s);
  const TextScreen::Page once = s.pageCells(0);
  DrawMainScreen(s);
  EXPECT_EQ(s.pageCells(0), once);
  EXPECT_EQ(s.RowText(1, 1).substr(0, 9), "schedule ");
}

TEST(DrawMainScreen, FramesAreCodePage437LineBytes) {
  TextScreen s;
  s.Clear();
  DrawMainScreen(s);
  auto ch = [&](int row, int col) { return s.at(0, row, col).ch; };
  EXPECT_EQ(ch(7, 47), 0xC3);
  for (int col = 48; col <= 79; ++col) EXPECT_EQ(ch(7, col), 0xC4) << col;
  EXPECT_EQ(ch(7, 80), ' ');
  EXPECT_EQ(ch(13, 47), 0xC9);
  EXPECT_EQ(ch(13, 80), 0xBB);
  EXPECT_EQ(ch(23, 47), 0xC8);
  EXPECT_EQ(ch(23, 80), 0xBC);
  for (int col = 48; col <= 79; ++col) {
    EXPECT_EQ(ch(13, col), 0xCD) << col;
    EXPECT_EQ(ch(23, col), 0xCD) << col;
  }
  for (int row = 2; row <= 12; ++row) {
    if (row == 7) continue;
    EXPECT_EQ(ch(row, 47), 0xB3) << row;
  }
}

}  // namespace
}  // namespace est
