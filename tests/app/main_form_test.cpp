// The main form as the operator first sees it: the golden text of page 0
// after start-up, and the colours that carry meaning.
#include <gtest/gtest.h>

#include <fstream>

#include "app_harness.h"
#include "estimate/estimate.h"

namespace est::apptest {
namespace {

// The fixture holds the line characters as UTF-8 so that it can be read.
std::string FixtureRowToCp437(const std::string& utf8) {
  static const std::pair<std::string_view, char> kLines[] = {
      {"│", '\xB3'}, {"├", '\xC3'}, {"─", '\xC4'}, {"╔", '\xC9'}, {"═", '\xCD'},
      {"╗", '\xBB'}, {"║", '\xBA'}, {"╚", '\xC8'}, {"╝", '\xBC'}};
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    bool matched = false;
    for (auto [u, b] : kLines)
      if (utf8.compare(i, u.size(), u) == 0) {
        out.push_back(b);
        i += u.size();
        matched = true;
        break;
      }
    if (!matched) out.push_back(utf8[i++]);
  }
  out.resize(TextScreen::kCols, ' ');
  return out;
}

TEST(MainForm, PageZeroAfterStartUpMatchesTheGoldenText) {
  AppRun r;
  r.Run();
  std::ifstream in(std::string(EST_TEST_DATA) + "/main_form.txt");
  ASSERT_TRUE(in) << "tests/data/main_form.txt";
  // The figures of the result area are the estimate's own tests; here they
  // are masked, so that the layout and the fields are what is compared.
  TextScreen probe;
  probe.SetColor(13, 5);
  probe.Clear();
  ShowEstimate(probe, r.rec());
  const Cell untouched{' ', MakeAttr(13, 5)};
  std::string line;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    ASSERT_TRUE(std::getline(in, line)) << "fixture ends before row " << row;
    std::string expected = FixtureRowToCp437(line);
    std::string actual = r.screen().RowText(0, row);
    for (int col = 1; col <= TextScreen::kCols; ++col)
      if (!(probe.at(0, row, col) == untouched)) expected[col - 1] = actual[col - 1] = '?';
    EXPECT_EQ(actual, expected) << "row " << row;
  }
}

TEST(MainForm, ColoursThatCarryMeaning) {
  AppRun r;
  r.Run();
  for (int col = 1; col <= 79; ++col) {
    EXPECT_EQ(r.Attr(24, col), MakeAttr(15, 1)) << "key bar row 24, column " << col;
    EXPECT_EQ(r.Attr(25, col), MakeAttr(15, 1)) << "key bar row 25, column " << col;
  }
  EXPECT_EQ(r.Attr(24, 80), MakeAttr(7, 0));
  EXPECT_EQ(r.Attr(25, 80), MakeAttr(7, 0));
  for (int row = 8; row <= 11; ++row) {
    EXPECT_EQ(r.Text(row, 79, 2), "F" + std::to_string(row - 7));
    EXPECT_EQ(r.Attr(row, 79), MakeAttr(2, 0));
    EXPECT_EQ(r.Attr(row, 80), MakeAttr(2, 0));
  }
  EXPECT_EQ(r.Attr(1, 51), MakeAttr(7, 0));
  for (int col = 52; col <= 78; ++col) EXPECT_EQ(r.Attr(1, col), MakeAttr(0, 6)) << col;
  EXPECT_EQ(r.Attr(1, 79), MakeAttr(7, 0));
  // Labels in light grey, values in bright white, the filing status in yellow.
  EXPECT_EQ(r.Attr(2, 4), MakeAttr(7, 0));
  EXPECT_EQ(r.Attr(2, 33), MakeAttr(15, 0));
  EXPECT_EQ(r.Attr(2, 46), MakeAttr(15, 0));
  EXPECT_EQ(r.Attr(9, 75), MakeAttr(15, 0));
  EXPECT_EQ(r.Attr(8, 71), MakeAttr(14, 0));
}

TEST(MainForm, AnAmountIsShownAgainThroughItsPicture) {
  AppRun r;
  r.TabTo(field::W2Wages1);
  r.Type("18000");
  r.Keys({kEnter});
  r.TabTo(field::BusinessIncome - field::W2Withheld1 + 2);  // from field 9 to 23
  r.Type("-2500");
  r.Keys({kEnter});
  r.Run();
  EXPECT_EQ(r.now().field, field::BusinessWithheld);
  EXPECT_EQ(r.Text(2, 24, 10), " 18,000.00");
  EXPECT_EQ(r.rec().fieldValue[field::BusinessIncome], -2500);
  EXPECT_EQ(r.Text(7, 24, 10), " -2,500.00");
}

}  // namespace
}  // namespace est::apptest
