// The built est1040 in tmux: wages and withholding typed on the first W-2,
// and the results box read back from the terminal.
#include "tmux_harness.h"

namespace est::term {
namespace {

TEST(EstimateTerminal, WagesAndWithholdingFillTheResultsBox) {
  EST_REQUIRE_TMUX();
  TmuxSession t(ProgramPath());
  ASSERT_TRUE(t.WaitForText("< Press any key to continue >", 24, 20)) << t.ScreenText();
  ASSERT_TRUE(t.Key("Space"));
  ASSERT_TRUE(t.WaitForText("Wages on  W-2 #1", 2, 4)) << t.ScreenText();
  ASSERT_TRUE(t.WaitSettled());
  // Enter walks the fields up to the first wages (row 2, typed from column 25).
  for (int i = 0; i < 12; ++i) {
    auto c = t.CursorState();
    if (c.row == 2 && c.col >= 24 && c.col <= 33) break;
    ASSERT_TRUE(t.Key("Enter"));
  }
  ASSERT_EQ(t.CursorState().row, 2) << t.ScreenText();
  ASSERT_TRUE(t.Type("20000"));
  ASSERT_TRUE(t.Key("Enter"));
  ASSERT_TRUE(t.Type("4000"));
  ASSERT_TRUE(t.Key("Enter"));

  ASSERT_TRUE(t.WaitForText("  4,000.00", 14, 70)) << t.ScreenText();
  EXPECT_EQ(t.Text(10, 24, 10), " 20,000.00");
  EXPECT_EQ(t.Text(15, 70, 10), "  2,093.00");  // tax on 13,950
  EXPECT_EQ(t.Text(16, 70, 10), "      0.00");
  EXPECT_EQ(t.Text(17, 70, 10), "      0.00");
  EXPECT_EQ(t.Text(19, 70, 10), "      0.00");
  EXPECT_EQ(t.Text(21, 70, 10), "  1,907.00");
  EXPECT_EQ(t.Text(10, 36, 10), "   20.0 % ");
  EXPECT_EQ(t.Text(11, 38, 8), "WARNING!");
  EXPECT_EQ(t.Text(22, 48, 26), " Using STANDARD Deduction ");

  // The warning blinks, in the red family like the figures of the box.
  // (Light and plain red are not told apart here: the pane reader keeps the
  // brightness of a 90-97 colour across a later 30-37 one.)
  auto cells = t.Cells();
  const CellInfo& warning = cells[11 - 1][38 - 1];
  EXPECT_TRUE(warning.blink);
  EXPECT_EQ(warning.fg, 1);
  EXPECT_EQ(cells[21 - 1][75 - 1].fg, 1);  // refund
  EXPECT_EQ(cells[15 - 1][75 - 1].fg, 1);  // tax due
  EXPECT_FALSE(cells[15 - 1][75 - 1].blink);

  ASSERT_TRUE(t.Key("Escape"));
  ASSERT_TRUE(t.Key("x"));
  auto rc = t.WaitForExit();
  ASSERT_TRUE(rc.has_value()) << t.ScreenText();
  EXPECT_EQ(*rc, 0);
  EXPECT_EQ(t.SttyBefore(), t.SttyAfter());
}

}  // namespace
}  // namespace est::term
