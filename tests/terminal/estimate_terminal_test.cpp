// The built est1040 in tmux: wages and withholding typed on the first W-2,
// and the results box read back from the terminal; `est1040 estimate` with
// its rows typed at the terminal.
#include "tmux_harness.h"

namespace est::term {
namespace {

TEST(EstimateTerminal, WagesAndWithholdingFillTheResultsBox) {
  EST_REQUIRE_TMUX();
  TmuxSession t(ProgramPath());
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_NO_FATAL_FAILURE(GoToFirstWages(t));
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

  // The warning blinks in light red; the refund is light red, the tax due red.
  auto cells = t.Cells();
  const CellInfo& warning = cells[11 - 1][38 - 1];
  EXPECT_TRUE(warning.blink);
  EXPECT_EQ(warning.fg, 1);
  EXPECT_TRUE(warning.bright);
  const CellInfo& refund = cells[21 - 1][75 - 1];
  EXPECT_EQ(refund.fg, 1);
  EXPECT_TRUE(refund.bright);
  const CellInfo& taxDue = cells[15 - 1][75 - 1];
  EXPECT_EQ(taxDue.fg, 1);
  EXPECT_FALSE(taxDue.bright);
  EXPECT_FALSE(taxDue.blink);

  ExitThroughPrompt(t);
}

// Without FILE at a terminal the tool says what it waits for, and Ctrl-D
// after the rows ends them.
TEST(EstimateTerminal, RowsTypedAtTheTerminalAreToldHowToEnd) {
  EST_REQUIRE_TMUX();
  TmuxSession t(ProgramPath(), {"estimate"});
  ASSERT_TRUE(t.WaitFor([&] {
    return t.StdErr().find("end them with Ctrl-D") != std::string::npos;
  })) << t.StdErr();
  // The terminal hands over whole lines: each line in one paste.
  ASSERT_TRUE(t.Paste("CaseId,W2Wages1\n"));
  ASSERT_TRUE(t.Paste("typed,20000\n"));
  ASSERT_TRUE(t.Key("C-d"));
  EXPECT_EQ(t.WaitForExit(), std::optional<int>(0)) << t.ScreenText() << t.StdErr();
  EXPECT_TRUE(t.WaitForText("typed,20000,20000,")) << t.ScreenText();
  EXPECT_EQ(t.StdErr(),
            "est1040: reading clients from standard input: a header line, then a row for each; "
            "end them with Ctrl-D\n");
}

}  // namespace
}  // namespace est::term
