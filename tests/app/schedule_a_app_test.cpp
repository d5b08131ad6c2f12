// The Schedule A page opened with F5 from the main form and left again, run
// through the whole program on the scripted backend.
#include <gtest/gtest.h>

#include "app_harness.h"

namespace est::apptest {
namespace {

TEST(ScheduleAApp, F5FromAFieldOpensThePageAndReturnsToThatField) {
  AppRun r;
  r.TabTo(field::W2Wages1);
  r.Type("18000");
  r.Keys({Fn(5)});
  std::vector<std::string> editAreas;  // line 1's edit area while the page is open
  r.onWait = [&] {
    if (r.now().page == 1) editAreas.push_back(r.Text(3, 35, 6, 1));
  };
  r.Keys({Fn(5)});
  EXPECT_TRUE(r.Run());

  // The page: shown on page 1 with line 1 open, the main field remembered.
  const Wait& onPage = r.waits[r.waits.size() - 2];
  EXPECT_EQ(onPage.page, 1);
  EXPECT_EQ(onPage.field, field::W2Wages1);
  EXPECT_EQ(onPage.row, 3);
  EXPECT_EQ(onPage.col, 36);
  ASSERT_EQ(editAreas.size(), 1u);
  EXPECT_EQ(editAreas[0], "      ");  // opens blank though the main field holds an amount
  EXPECT_EQ(r.Text(15, 5, 27, 1), "TOTAL ALLOWABLE DEDUCTIONS ");

  // Back on the main form, editing the same field again.
  EXPECT_EQ(r.now().page, 0);
  EXPECT_EQ(r.now().field, field::W2Wages1);
  EXPECT_EQ(r.now().row, 2);
  EXPECT_EQ(r.app.loop().currentPage, 1);
  EXPECT_EQ(r.rec().fieldValue[field::W2Wages1], 18000);
}

// Mortgage interest (line 5) against the single standard deduction of 3700:
// only a total above it switches the main form to the itemized deduction.
TEST(ScheduleAApp, DeductionNoteFollowsTheTotalAllowable) {
  const struct {
    const char* mortgage;
    const char* note;
    uint8_t attr;
    int32_t deduction;
  } table[] = {
      {"3700", " Using STANDARD Deduction ", MakeAttr(0, 7), 3700},
      {"5000", " Using ITEMIZED Deduction ", MakeAttr(0, 2), 5000},
  };
  for (const auto& c : table) {
    AppRun r;
    r.TabTo(field::W2Wages1);
    r.Type("30000");
    r.Keys({Fn(5), kEnter, kEnter, kEnter, kEnter});
    r.Type(c.mortgage);
    r.Keys({kEnter, Fn(5)});
    EXPECT_TRUE(r.Run());
    EXPECT_EQ(r.now().page, 0);
    EXPECT_EQ(r.Text(22, 48, 26), c.note) << c.mortgage;
    EXPECT_EQ(r.Attr(22, 48), c.attr) << c.mortgage;
    EXPECT_EQ(r.rec().allowable[field::TotalAllowable], std::atoi(c.mortgage));
    EXPECT_EQ(r.rec().results.Deduction, c.deduction);
  }
}

}  // namespace
}  // namespace est::apptest
