// The Schedule A page in a real terminal: F5 from the main form, a medical
// amount above its floor, the allowable column and the totals, and back to
// the main form with the itemized deduction in force.
#include "tmux_harness.h"

namespace est::term {
namespace {

TEST(ScheduleAJourney, MedicalAmountOverTheFloorSwitchesToItemized) {
  EST_REQUIRE_TMUX();
  TmuxSession t(ProgramPath());
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));

  // Wages of 20,000 on the first W-2: the medical floor is 1,500.
  for (int i = 0; i < 6; ++i) t.Key("Tab");
  t.Type("20000");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText(" 20,000.00", 2, 24)) << t.ScreenText();
  ASSERT_TRUE(t.WaitForText(" Using STANDARD Deduction ", 22, 48)) << t.ScreenText();
  EXPECT_EQ(t.Text(15, 70, 10), "  2,093.00");

  t.Key("F5");
  ASSERT_TRUE(t.WaitForText("TOTAL ALLOWABLE DEDUCTIONS", 15, 5)) << t.ScreenText();
  EXPECT_EQ(t.Text(3, 5, 16), "Medical Expenses");
  EXPECT_EQ(t.Text(20, 15, 37), " Press <F5> to return to main screen ");
  EXPECT_EQ(t.Text(24, 5, 76),
            "Reminder! This is an ESTIMATE only! Other factors will affect actual Refund.");
  EXPECT_EQ(t.Text(15, 34, 26), "      0.00            0.00");
  const auto cursor = t.CursorState();
  EXPECT_EQ(cursor.row, 3);
  EXPECT_EQ(cursor.col, 36);

  t.Type("6000");
  t.Key("Enter");
  ASSERT_TRUE(t.WaitForText("  4,500.00", 3, 50)) << t.ScreenText();
  EXPECT_EQ(t.Text(3, 34, 10), "  6,000.00");
  EXPECT_EQ(t.Text(15, 34, 26), "  6,000.00        4,500.00");
  auto cells = t.Cells();
  EXPECT_EQ(cells[14][35].fg, 1);  // the totals in red (PC 4 is ANSI 1)
  EXPECT_EQ(cells[14][58].fg, 1);
  EXPECT_EQ(cells[2][58].fg, 7);  // the line just left in bright white
  EXPECT_TRUE(cells[2][58].bright);

  t.Key("F5");
  ASSERT_TRUE(t.WaitForText(" Using ITEMIZED Deduction ", 22, 48)) << t.ScreenText();
  EXPECT_EQ(t.Text(15, 70, 10), "  1,973.00");
  EXPECT_EQ(t.Text(2, 24, 10), " 20,000.00");
  EXPECT_EQ(t.Cells()[21][48].bg, 2);  // black on green

  ExitThroughPrompt(t);
}

}  // namespace
}  // namespace est::term
