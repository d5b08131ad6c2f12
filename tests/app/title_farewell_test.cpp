// The title screen's timing and keys, on the scripted clock.
#include <gtest/gtest.h>

#include "platform/scripted/scripted_console.h"
#include "screens/title_farewell.h"

namespace est {
namespace {

// Reads from the page being shown. Rows and columns count from 1, hence the col - 1 for substr.
std::string At(const TextScreen& s, int row, int col, int len) {
  return s.RowText(s.page(), row).substr(col - 1, len);
}

TEST(TitleScreen, ShowsItsLinesThenWaitsForAKeyForever) {
  ScriptedConsole p;
  // No key is scripted, so the exception is the proof that the screen was still waiting for one.
  EXPECT_THROW(ShowTitleScreen(p), ScriptExhausted);
  const TextScreen& s = p.Screen();
  EXPECT_EQ(At(s, 4, 30, 11), " Tenmarck's");
  EXPECT_EQ(At(s, 6, 60, 16), " Version SW-1.12");
  EXPECT_EQ(At(s, 7, 5, 45), " * Easily calculate the EIC and estimated tax");
  EXPECT_EQ(At(s, 8, 5, 43), " * Capture potential client names & numbers");
  EXPECT_EQ(At(s, 24, 20, 29), "< Press any key to continue >");
  EXPECT_EQ(s.at(0, 24, 20).attr, MakeAttr(0, 7));
  // The prompt is 29 characters long from column 20, so column 48 is its last cell.
  EXPECT_EQ(s.at(0, 24, 48).attr, MakeAttr(0, 7));
  EXPECT_EQ(s.attr(), MakeAttr(7, 0));
  EXPECT_DOUBLE_EQ(p.now(), 2.0);  // one second after each feature line
}

TEST(TitleScreen, AKeyDuringTheFeatureLinesShortensThePausesAndClosesTheScreen) {
  ScriptedConsole p;
  // The key arrives halfway through the first one-second pause and ends it. The second pause takes
  // no time either, so the clock stops at 0.5 instead of 2.0.
  p.PushKey(Key::Char('a'), 0.5);
  p.PushKey(Key::Char('b'), 7.0);  // typed later: not dropped
  ShowTitleScreen(p);
  EXPECT_DOUBLE_EQ(p.now(), 0.5);
  EXPECT_EQ(At(p.Screen(), 8, 5, 43), " * Capture potential client names & numbers");
  EXPECT_EQ(At(p.Screen(), 24, 20, 29), "< Press any key to continue >");
  ASSERT_EQ(p.pendingKeys(), 1u);
  EXPECT_EQ(p.ReadKey(), Key::Char('b'));
}

TEST(TitleScreen, DropsTheKeyAndOneMoreAlreadyWaiting) {
  ScriptedConsole p;
  // Of three waiting keys the first closes the screen and the second is dropped with it, which
  // leaves only y.
  p.PushKeys({Key::Ext(0), Key::Char('x'), Key::Char('y')});
  ShowTitleScreen(p);
  ASSERT_EQ(p.pendingKeys(), 1u);
  EXPECT_EQ(p.ReadKey(), Key::Char('y'));
}

}  // namespace
}  // namespace est
