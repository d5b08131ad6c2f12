// The result area of the main form: each figure at its place, in its colour
// and picture, the deduction note, the withholding rate and the caution mark.
// The colours left in effect are the ones the next field is drawn in.
#include "estimate/estimate.h"
#include "textout/colour_scheme.h"
#include "textout/textout.h"

namespace est {

namespace {

constexpr std::string_view kAmount = "###,###.##";

// An amount through the amount picture, ending its line; then the colour
// for editing.
void ShowAmount(TextScreen& screen, int row, int col, Colour colour, int32_t value) {
  screen.Locate(row, col);
  UseColour(screen, colour);
  screen.WriteLine(PictureFormat(kAmount, {value}));
  UseColour(screen, Colour::kFieldEditing);
}

void ShowText(TextScreen& screen, int row, int col, Colour colour, std::string_view text) {
  screen.Locate(row, col);
  UseColour(screen, colour);
  screen.Write(text);
}

}  // namespace

void ShowEstimate(TextScreen& screen, const ClientRecord& rec) {
  const EstimateResults& r = rec.results;
  ShowAmount(screen, 10, 24, Colour::kResult, r.TotalEarnedIncome);
  ShowAmount(screen, 14, 70, Colour::kResult, r.TotalTaxPaid);

  if (rec.allowable[field::TotalAllowable] > r.StandardDeduction)
    ShowText(screen, 22, 48, Colour::kItemizedDeduction, " Using ITEMIZED Deduction ");
  else
    ShowText(screen, 22, 48, Colour::kStandardDeduction, " Using STANDARD Deduction ");
  UseColour(screen, Colour::kPlain);

  ShowAmount(screen, 15, 70, Colour::kResult, r.TotalTaxDue);
  ShowAmount(screen, 16, 70, Colour::kResult, r.EarnedIncomeCredit);
  ShowAmount(screen, 17, 70, Colour::kResult, r.SelfEmploymentTax);
  ShowAmount(screen, 19, 70, Colour::kResult, r.BalanceDue);
  ShowAmount(screen, 21, 70, Colour::kRefund, r.Refund);

  screen.Locate(10, 36);
  UseColour(screen, Colour::kWithholdingRate);
  screen.WriteLine(PictureFormat(" ####.# % ", {r.WithholdingRate}));

  // Three tests, each later mark writing over the earlier one.
  const bool lowIncome = r.TotalEarnedIncome < 35000;
  const float rate = r.WithholdingRate;
  if (lowIncome && rate >= 15.0f) {
    ShowText(screen, 11, 38, Colour::kCaution, "CAUTION!");
    UseColour(screen, Colour::kPlain);
  } else {
    ShowText(screen, 11, 38, Colour::kNoCaution, "--------");
  }
  if (lowIncome && rate >= 20.0f) {
    ShowText(screen, 11, 38, Colour::kWarning, "WARNING!");
    // The next field is then drawn in the editing colour, not the plain one.
    UseColour(screen, Colour::kFieldEditing);
  }
  if (rate > 32.0f) {
    ShowText(screen, 11, 38, Colour::kWarning, "WARNING!");
    UseColour(screen, Colour::kPlain);
  }
}

}  // namespace est
