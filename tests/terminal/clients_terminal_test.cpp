// The clients file in a real terminal: a client keyed and saved with F10,
// the program left, then `est1040 open SSN` brings the same form back.
#include <sys/stat.h>

#include "tmux_harness.h"

namespace est::term {
namespace {

TEST(ClientsTerminal, KeyedSavedThenOpenedBySocialSecurityNumber) {
  EST_REQUIRE_TMUX();
  TmuxSession first(ProgramPath());
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(first));
  // Name, three fields passed, the SSN, field 7 passed, wages and withholding.
  for (const char* step : {"SMITH, JOHN", "", "", "", "123456789", "", "18000", "2100"}) {
    ASSERT_TRUE(first.Type(step));
    ASSERT_TRUE(first.Key("Enter"));
  }
  // Back up to the name (fields 10 to 1, position 6 passed), then save.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(first.Key("Up"));
  ASSERT_TRUE(first.WaitSettled());
  ASSERT_EQ(first.CursorState().row, 2) << first.ScreenText();
  ASSERT_EQ(first.CursorState().col, 55);
  ASSERT_TRUE(first.Key("F10"));
  ASSERT_TRUE(first.WaitFor([&] { return first.HasFile("taxclients.csv"); })) << first.ScreenText();
  ASSERT_TRUE(first.WaitSettled());
  const std::string form = first.ScreenText();
  const auto cells = first.Cells();
  EXPECT_NE(form.find(" 18,000.00"), std::string::npos) << form;
  ASSERT_NO_FATAL_FAILURE(ExitThroughPrompt(first));
  const std::string saved = first.ReadFile("taxclients.csv");
  EXPECT_EQ(saved.substr(0, 18), "CaseId,ClientName,");
  struct stat st {};
  ASSERT_EQ(::stat((first.WorkDir() + "/taxclients.csv").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TmuxSession second(ProgramPath(),
                     {"open", "123-45-6789", "--file", first.WorkDir() + "/taxclients.csv"});
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(second));
  EXPECT_EQ(second.ScreenText(), form);
  const auto opened = second.Cells();
  ASSERT_EQ(opened.size(), cells.size());
  for (size_t r = 0; r < cells.size(); ++r)
    for (size_t c = 0; c < cells[r].size() && c < opened[r].size(); ++c) {
      const CellInfo& a = cells[r][c];
      const CellInfo& b = opened[r][c];
      EXPECT_TRUE(a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.bright == b.bright &&
                  a.blink == b.blink)
          << "row " << r + 1 << " column " << c + 1;
    }
  EXPECT_EQ(second.CursorState().row, 2);
  EXPECT_EQ(second.CursorState().col, 55);
  EXPECT_EQ(second.StdErr(), "");
  ASSERT_NO_FATAL_FAILURE(ExitThroughPrompt(second));
}

}  // namespace
}  // namespace est::term
