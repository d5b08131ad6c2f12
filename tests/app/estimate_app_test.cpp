// The estimate on the main form, typed through the whole program: the result
// area after wages and withholding, the caution mark with its colours, and
// the colours the next field is drawn in.
#include <gtest/gtest.h>

#include "app_harness.h"

namespace est::apptest {
namespace {

TEST(EstimateApp, WagesAndWithholdingShowTheResultArea) {
  AppRun r;
  r.TabTo(field::W2Wages1);
  r.Type("20000");
  r.Keys({kEnter});
  r.Type("3000");
  r.Keys({kEnter});
  EXPECT_TRUE(r.Run());
  struct Item {
    int row, col;
    const char* text;
    uint8_t attr;
  };
  const Item items[] = {
      {10, 24, " 20,000.00", MakeAttr(4, 0)},  // total earned income
      {14, 70, "  3,000.00", MakeAttr(4, 0)},  // total tax paid
      {15, 70, "  2,093.00", MakeAttr(4, 0)},  // tax due on 13,950
      {16, 70, "      0.00", MakeAttr(4, 0)},
      {17, 70, "      0.00", MakeAttr(4, 0)},
      {19, 70, "      0.00", MakeAttr(4, 0)},
      {21, 70, "    907.00", MakeAttr(12, 0)},  // refund
      {10, 36, "   15.0 % ", MakeAttr(7, 0)},
      {11, 38, "CAUTION!", MakeAttr(14, 0)},
      {22, 48, " Using STANDARD Deduction ", MakeAttr(0, 7)},
  };
  for (const Item& it : items) {
    const int width = static_cast<int>(std::string_view(it.text).size());
    EXPECT_EQ(r.Text(it.row, it.col, width), it.text);
    for (int c = 0; c < width; ++c)
      EXPECT_EQ(r.Attr(it.row, it.col + c), it.attr) << it.text << " at column " << it.col + c;
  }
  EXPECT_EQ(r.rec().statusText, "Single  ");
}

// Each mark, and the colours it leaves for the next field: the owner flag
// of W-2 #1, opened right after the withholding is left.
TEST(EstimateApp, CautionMarksAndTheColoursOfTheNextField) {
  const struct {
    const char* wages;
    const char* withheld;
    const char* rate;
    const char* mark;
    uint8_t markAttr, nextFieldAttr;
  } cases[] = {
      {"20000", "2999", "   15.0 % ", "--------", MakeAttr(7, 0), MakeAttr(7, 0)},
      {"20000", "3000", "   15.0 % ", "CAUTION!", MakeAttr(14, 0), MakeAttr(7, 0)},
      {"20000", "4000", "   20.0 % ", "WARNING!", MakeAttr(28, 0), MakeAttr(0, 7)},
      {"20000", "7000", "   35.0 % ", "WARNING!", MakeAttr(28, 0), MakeAttr(7, 0)},
      {"40000", "12800", "   32.0 % ", "--------", MakeAttr(7, 0), MakeAttr(7, 0)},
      {"40000", "12801", "   32.0 % ", "WARNING!", MakeAttr(28, 0), MakeAttr(7, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wages << " with " << c.withheld << " withheld");
    AppRun r;
    r.TabTo(field::W2Wages1);
    r.Type(c.wages);
    r.Keys({kEnter});
    r.Type(c.withheld);
    r.Keys({kEnter});
    uint8_t ownerAttr = 0;
    r.onWait = [&] {
      if (r.now().field == field::W2Owner1) ownerAttr = r.Attr(2, 46);
    };
    EXPECT_TRUE(r.Run());
    EXPECT_EQ(r.Text(10, 36, 10), c.rate);
    EXPECT_EQ(r.Text(11, 38, 8), c.mark);
    for (int col = 38; col < 46; ++col) EXPECT_EQ(r.Attr(11, col), c.markAttr) << col;
    EXPECT_EQ(ownerAttr, c.nextFieldAttr);
  }
}

TEST(EstimateApp, EarnedIncomeCreditTurnsTaxIntoARefund) {
  AppRun r;
  r.Keys({Fn(3), Fn(3)});  // two children for the credit
  r.TabTo(field::W2Wages1);
  r.Type("10000");
  r.Keys({kEnter});
  EXPECT_TRUE(r.Run());
  EXPECT_EQ(r.Text(10, 75, 1), "2");
  EXPECT_EQ(r.Text(15, 70, 10), "    593.00");  // tax on 3,950
  EXPECT_EQ(r.Text(16, 70, 10), "  1,511.00");
  EXPECT_EQ(r.Text(19, 70, 10), "      0.00");
  EXPECT_EQ(r.Text(21, 70, 10), "    918.00");
  EXPECT_EQ(r.Text(10, 36, 10), "    0.0 % ");
  EXPECT_EQ(r.Text(11, 38, 8), "--------");
}

TEST(EstimateApp, BusinessIncomeBringsSelfEmploymentTax) {
  AppRun r;
  r.TabTo(field::BusinessIncome);
  r.Type("-5000");
  r.Keys({kEnter});
  EXPECT_TRUE(r.Run());
  EXPECT_EQ(r.Text(10, 24, 10), " -5,000.00");
  EXPECT_EQ(r.Text(17, 70, 10), "      0.00");

  AppRun s;
  s.TabTo(field::BusinessIncome);
  s.Type("1083");
  s.Keys({kEnter});
  EXPECT_TRUE(s.Run());
  EXPECT_EQ(s.Text(17, 70, 10), "    152.00");
  EXPECT_EQ(s.Text(19, 70, 10), "    152.00");  // no income tax below the deduction
}

}  // namespace
}  // namespace est::apptest
