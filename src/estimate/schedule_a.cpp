// Schedule A: the allowable amount of each itemized line after the medical
// (7.5%), casualty (10%) and miscellaneous (2%) floors, and the totals.
#include "estimate/estimate.h"
#include "estimate/rounding.h"

namespace est {

namespace {

using namespace field;

constexpr float kMedicalFloorRate = 0.075f;
constexpr float kCasualtyFloorRate = 0.1f;
constexpr float kMiscFloorRate = 0.02f;

// The floors stay exact products; only the differences are rounded.
double FloorOf(int32_t totalIncome, float rate) {
  return totalIncome * static_cast<double>(rate);
}

// Claim less its floor, rounded, never below 0.
int32_t AboveFloor(double claim, double limit) {
  const int32_t amount = RoundHalfEven(claim - limit);
  return amount < 0 ? 0 : amount;
}

constexpr int kFullLines[] = {StateLocalTaxes,  RealEstateTaxes,         OtherDeductibleTaxes,
                              MortgageInterest, CharitableContributions, MovingExpenses,
                              MiscDeductions};

}  // namespace

void ApplyScheduleALine(ClientRecord& rec, int line) {
  if (line < 1 || line > 11) return;
  const int k = kFirstScheduleA - 1 + line;
  const int32_t claim = rec.fieldValue[k];
  const int32_t income = rec.results.TotalIncome;
  int32_t& allowed = rec.allowable[k];
  switch (k) {
    case MedicalExpenses:
      allowed = income > 0 ? AboveFloor(claim, FloorOf(income, kMedicalFloorRate)) : claim;
      break;
    case CasualtyTheftLoss:
      allowed = income > 0 ? AboveFloor(claim, FloorOf(income, kCasualtyFloorRate)) : claim;
      break;
    case UnreimbursedEmployee:
      if (income > 0) {
        const double miscFloor = FloorOf(income, kMiscFloorRate);
        allowed = RoundHalfEven(claim - miscFloor);
        if (claim <= miscFloor) {
          allowed = 0;
          rec.results.FloorLeft = RoundHalfEven(miscFloor - claim);
        } else {
          rec.results.FloorLeft = 0;
        }
      } else {
        allowed = claim;
        rec.results.FloorLeft = 0;
      }
      break;
    case OtherTwoPercentExpenses:
      if (income > 0) {
        allowed = claim - rec.results.FloorLeft;
        if (allowed < 0) allowed = 0;
      } else {
        allowed = claim;
      }
      break;
    default:
      allowed = claim;
      break;
  }
}

void ComputeScheduleA(ClientRecord& rec) {
  const auto& claim = rec.fieldValue;
  const int32_t income = rec.results.TotalIncome;
  int32_t medical = claim[MedicalExpenses];
  int32_t casualty = claim[CasualtyTheftLoss];
  int32_t twoPercentGroup = claim[OtherTwoPercentExpenses] + claim[UnreimbursedEmployee];
  if (income > 0) {
    medical = AboveFloor(claim[MedicalExpenses], FloorOf(income, kMedicalFloorRate));
    rec.allowable[MedicalExpenses] = medical;
    casualty = AboveFloor(claim[CasualtyTheftLoss], FloorOf(income, kCasualtyFloorRate));
    rec.allowable[CasualtyTheftLoss] = casualty;
    twoPercentGroup = AboveFloor(claim[OtherTwoPercentExpenses] + claim[UnreimbursedEmployee],
                                 FloorOf(income, kMiscFloorRate));
    ApplyScheduleALine(rec, UnreimbursedEmployee - 40);
    ApplyScheduleALine(rec, OtherTwoPercentExpenses - 40);
  } else {
    for (int k :
         {MedicalExpenses, CasualtyTheftLoss, UnreimbursedEmployee, OtherTwoPercentExpenses})
      ApplyScheduleALine(rec, k - 40);
  }
  int32_t claimed = 0;
  for (int k = kFirstScheduleA; k <= kLastScheduleA; ++k) claimed += claim[k];
  rec.fieldValue[TotalAllowable] = claimed;
  int32_t total = casualty + medical + twoPercentGroup;
  for (int k : kFullLines) total += rec.allowable[k];
  rec.allowable[TotalAllowable] = total;
}

}  // namespace est
