// The result area of the main form: places, pictures and colours of the
// figures, the deduction note, the withholding rate, the caution mark and the
// colours left in effect for the next field.
#include <gtest/gtest.h>

#include <string>

#include "estimate/estimate.h"

namespace est {
namespace {

using namespace field;

// Columns count from 1 and string positions from 0, hence col - 1. A width past the end of the row
// gives a shorter string, which then fails the comparison.
std::string TextAt(const TextScreen& s, int row, int col, size_t width) {
  return s.RowText(0, row).substr(col - 1, width);
}

// Every cell of the text shows in fg on bg.
void ExpectColours(const TextScreen& s, int row, int col, size_t width, int fg, int bg) {
  for (size_t i = 0; i < width; ++i) {
    const Cell& c = s.at(0, row, col + static_cast<int>(i));
    EXPECT_EQ(AttrFg(c.attr), fg) << "row " << row << " col " << col + i;
    EXPECT_EQ(AttrBg(c.attr), bg) << "row " << row << " col " << col + i;
  }
}

// Gives a record ready for ShowEstimate. Tests that fill rec.results by hand skip ComputeEstimate,
// so their figures need not agree with one another.
ClientRecord Shown() {
  ClientRecord rec;
  InitialiseRecord(rec);
  return rec;
}

TEST(ShowEstimate, FiguresAtTheirPlacesInTheirPicturesAndColours) {
  ClientRecord rec = Shown();
  EstimateResults& r = rec.results;
  r.TotalEarnedIncome = -3000;
  r.TotalTaxPaid = 4500;
  r.TotalTaxDue = 3315;
  r.EarnedIncomeCredit = 1434;
  r.SelfEmploymentTax = 152;
  r.BalanceDue = 0;
  r.Refund = 123456;
  // 12.25 is exact in binary32 and is expected as 12.3: the display takes this half upwards, where
  // half to even would give 12.2.
  r.WithholdingRate = 12.25f;
  TextScreen screen;
  ShowEstimate(screen, rec);

  struct Item {
    int row, col;
    const char* text;
    int fg;
  };
  const Item items[] = {
      {10, 24, " -3,000.00", 4},  {14, 70, "  4,500.00", 4}, {15, 70, "  3,315.00", 4},
      {16, 70, "  1,434.00", 4},  {17, 70, "    152.00", 4}, {19, 70, "      0.00", 4},
      {21, 70, "123,456.00", 12}, {10, 36, "   12.3 % ", 7},
  };
  for (const Item& it : items) {
    SCOPED_TRACE(it.text);
    // The expected text sets the width, so its leading and trailing blanks are compared too.
    EXPECT_EQ(TextAt(screen, it.row, it.col, std::string(it.text).size()), it.text);
    ExpectColours(screen, it.row, it.col, std::string(it.text).size(), it.fg, 0);
  }
  // Nothing else is written on those rows.
  EXPECT_EQ(TextAt(screen, 14, 1, 69), std::string(69, ' '));
  EXPECT_EQ(TextAt(screen, 10, 46, 35), std::string(35, ' '));
}

// 999,990.00 fills all ten places of the money picture, and 9999 is the cap that ComputeEstimate
// puts on the rate.
TEST(ShowEstimate, WideFiguresAreShownInFull) {
  ClientRecord rec = Shown();
  rec.results.TotalTaxPaid = 999990;
  rec.results.WithholdingRate = 9999.0f;
  TextScreen screen;
  ShowEstimate(screen, rec);
  EXPECT_EQ(TextAt(screen, 14, 70, 10), "999,990.00");
  EXPECT_EQ(TextAt(screen, 10, 36, 10), " 9999.0 % ");
}

TEST(ShowEstimate, DeductionNote) {
  struct Case {
    int32_t allowed;
    const char* note;
    int bg;
  };
  const Case cases[] = {{0, " Using STANDARD Deduction ", 7},
                        {3700, " Using STANDARD Deduction ", 7},  // a tie keeps the standard
                        {3701, " Using ITEMIZED Deduction ", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed);
    ClientRecord rec = Shown();
    rec.fieldValue[MortgageInterest] = c.allowed;
    // With no income the rule allows a claim as it stands, so claim and allowance are set to one
    // amount by hand, without ApplyScheduleALine.
    rec.allowable[MortgageInterest] = c.allowed;
    ComputeEstimate(rec);
    TextScreen screen;
    ShowEstimate(screen, rec);
    EXPECT_EQ(TextAt(screen, 22, 48, 26), c.note);
    ExpectColours(screen, 22, 48, 26, 0, c.bg);
  }
}

// Below 35000 earned, the mark turns to CAUTION! at 15% and WARNING! at 20%; from 35000 on, it
// stays dashes up to 32% and warns above that. Rates from 20 to 32 under 35000 leave reversed
// colours behind.
TEST(ShowEstimate, CautionMarkAndTheColoursLeftInEffect) {
  struct Case {
    int32_t earned;
    float rate;
    const char* mark;
    int markFg;
    int leftFg, leftBg;
  };
  const Case cases[] = {
      {20000, 14.9f, "--------", 7, 7, 0},
      {20000, 15.0f, "CAUTION!", 14, 7, 0},
      {34999, 19.9f, "CAUTION!", 14, 7, 0},
      {20000, 20.0f, "WARNING!", 28, 0, 7},  // blinking light red
      {20000, 32.0f, "WARNING!", 28, 0, 7},
      {20000, 32.1f, "WARNING!", 28, 7, 0},  // the third test has the last word
      {35000, 20.0f, "--------", 7, 7, 0},
      {35000, 32.0f, "--------", 7, 7, 0},
      {35000, 32.1f, "WARNING!", 28, 7, 0},
      {99999, 9999.0f, "WARNING!", 28, 7, 0},
      {0, 0.0f, "--------", 7, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.earned << " at " << c.rate);
    ClientRecord rec = Shown();
    rec.results.TotalEarnedIncome = c.earned;
    rec.results.WithholdingRate = c.rate;
    TextScreen screen;
    // A mark left from an earlier pass is written over.
    screen.Locate(11, 38);
    screen.Write("XXXXXXXX");
    ShowEstimate(screen, rec);
    EXPECT_EQ(TextAt(screen, 11, 38, 8), c.mark);
    ExpectColours(screen, 11, 38, 8, c.markFg, 0);
    // These are the colours in effect after the call, not those of the mark's cells: at 20000 and
    // 20% the mark stands on 0 while 0 on 7 is left for the next write.
    EXPECT_EQ(screen.fg(), c.leftFg);
    EXPECT_EQ(screen.bg(), c.leftBg);
  }
}

TEST(ShowEstimate, FromAComputedEstimate) {
  ClientRecord rec = Shown();
  rec.fieldValue[W2Wages1] = 20000;
  rec.fieldValue[W2Withheld1] = 3000;
  ComputeEstimate(rec);
  TextScreen screen;
  ShowEstimate(screen, rec);
  EXPECT_EQ(TextAt(screen, 10, 24, 10), " 20,000.00");
  EXPECT_EQ(TextAt(screen, 10, 36, 10), "   15.0 % ");
  EXPECT_EQ(TextAt(screen, 11, 38, 8), "CAUTION!");
  // 15% of 13950 is 2092.50, which half to even would make 2092. The binary32 0.15 is a little
  // high and lifts the product just past the half, so 2093 is due and 3000 - 2093 = 907 comes
  // back.
  EXPECT_EQ(TextAt(screen, 15, 70, 10), "  2,093.00");  // taxable 13950
  EXPECT_EQ(TextAt(screen, 21, 70, 10), "    907.00");
}

}  // namespace
}  // namespace est
