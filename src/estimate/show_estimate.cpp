// The result area of the main form: each figure at its place, in its colour
// and picture, the deduction note, the withholding rate and the caution mark.
// The colours left in effect are the ones the next field is drawn in.
#include "estimate/estimate.h"
#include "textout/textout.h"

namespace est {

namespace {

constexpr std::string_view kAmount = "###,###.##";

// An amount through the amount picture, ending its line; then 0 on 7.
void ShowAmount(TextScreen& screen, int row, int col, int fg, int32_t value) {
  screen.Locate(row, col);
  screen.SetColor(fg, 0);
  screen.WriteLine(PictureFormat(kAmount, {value}));
  screen.SetColor(0, 7);
}

void ShowText(TextScreen& screen, int row, int col, int fg, int bg, std::string_view text) {
  screen.Locate(row, col);
  screen.SetColor(fg, bg);
  screen.Write(text);
}

}  // namespace

void ShowEstimate(TextScreen& screen, const ClientRecord& rec) {
  const EstimateResults& r = rec.results;
  ShowAmount(screen, 10, 24, 4, r.TotalEarnedIncome);
  ShowAmount(screen, 14, 70, 4, r.TotalTaxPaid);

  if (rec.allowable[field::TotalAllowable] > r.StandardDeduction)
    ShowText(screen, 22, 48, 0, 2, " Using ITEMIZED Deduction ");
  else
    ShowText(screen, 22, 48, 0, 7, " Using STANDARD Deduction ");
  screen.SetColor(7, 0);

  ShowAmount(screen, 15, 70, 4, r.TotalTaxDue);
  ShowAmount(screen, 16, 70, 4, r.EarnedIncomeCredit);
  ShowAmount(screen, 17, 70, 4, r.SelfEmploymentTax);
  ShowAmount(screen, 19, 70, 4, r.BalanceDue);
  ShowAmount(screen, 21, 70, 12, r.Refund);

  screen.Locate(10, 36);
  screen.SetColor(7, 0);
  screen.WriteLine(PictureFormat(" ####.# % ", {r.WithholdingRate}));

  // Three tests, each later mark writing over the earlier one.
  const bool lowIncome = r.TotalEarnedIncome < 35000;
  const float rate = r.WithholdingRate;
  if (lowIncome && rate >= 15.0f) {
    ShowText(screen, 11, 38, 14, 0, "CAUTION!");
    screen.SetColor(7, 0);
  } else {
    ShowText(screen, 11, 38, 7, 0, "--------");
  }
  if (lowIncome && rate >= 20.0f) {
    ShowText(screen, 11, 38, 28, 0, "WARNING!");
    screen.SetColor(0, 7);
  }
  if (rate > 32.0f) {
    ShowText(screen, 11, 38, 28, 0, "WARNING!");
    screen.SetColor(7, 0);
  }
}

}  // namespace est
