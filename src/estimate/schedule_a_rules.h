// The Schedule A rules as inline code, shared by the public entry points and
// the estimate pass, which runs them with its own working figures: the line
// rule of one line, and the recomputation of the floored lines and totals.
#pragma once
#include <cstdint>

#include "estimate/rounding.h"
#include "estimate/tax_law.h"
#include "record/client_record.h"

namespace est::schedule_a {

using namespace field;

// The floors stay exact products; only the differences are rounded.
inline double FloorOf(int32_t totalIncome, float rate) {
  return totalIncome * static_cast<double>(rate);
}

// Claim less its floor, rounded, never below 0.
inline int32_t AboveFloor(double claim, double limit) {
  const int32_t amount = RoundHalfEven(claim - limit);
  return amount < 0 ? 0 : amount;
}

constexpr int kFullLines[] = {StateLocalTaxes,  RealEstateTaxes,         OtherDeductibleTaxes,
                              MortgageInterest, CharitableContributions, MovingExpenses,
                              MiscDeductions};

// The line rule for field k (41..51) against total income `income`; line 9
// also sets `floorLeft`, which line 10 reads.
inline void LineRule(ClientRecord& rec, const ScheduleALaw& law, int k, int32_t income,
                     int32_t& floorLeft) {
  const int32_t claim = rec.fieldValue[k];
  int32_t& allowed = rec.allowable[k];
  switch (k) {
    case MedicalExpenses:
      allowed = income > 0 ? AboveFloor(claim, FloorOf(income, law.medicalFloor)) : claim;
      break;
    case CasualtyTheftLoss:
      allowed = income > 0 ? AboveFloor(claim, FloorOf(income, law.casualtyFloor)) : claim;
      break;
    case UnreimbursedEmployee:
      if (income > 0) {
        const double miscFloor = FloorOf(income, law.miscFloor);
        allowed = RoundHalfEven(claim - miscFloor);
        if (claim <= miscFloor) {
          allowed = 0;
          floorLeft = RoundHalfEven(miscFloor - claim);
        } else {
          floorLeft = 0;
        }
      } else {
        allowed = claim;
        floorLeft = 0;
      }
      break;
    case OtherTwoPercentExpenses:
      if (income > 0) {
        allowed = claim - floorLeft;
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

// The floored lines again, the claimed total (fieldValue[52]) and the total
// allowable deduction (allowable[52]), which it also returns.
inline int32_t Totals(ClientRecord& rec, const ScheduleALaw& law, int32_t income,
                      int32_t& floorLeft) {
  const auto& claim = rec.fieldValue;
  int32_t medical = claim[MedicalExpenses];
  int32_t casualty = claim[CasualtyTheftLoss];
  int32_t twoPercentGroup = claim[OtherTwoPercentExpenses] + claim[UnreimbursedEmployee];
  if (income > 0) {
    medical = AboveFloor(claim[MedicalExpenses], FloorOf(income, law.medicalFloor));
    rec.allowable[MedicalExpenses] = medical;
    casualty = AboveFloor(claim[CasualtyTheftLoss], FloorOf(income, law.casualtyFloor));
    rec.allowable[CasualtyTheftLoss] = casualty;
    twoPercentGroup = AboveFloor(claim[OtherTwoPercentExpenses] + claim[UnreimbursedEmployee],
                                 FloorOf(income, law.miscFloor));
    LineRule(rec, law, UnreimbursedEmployee, income, floorLeft);
    LineRule(rec, law, OtherTwoPercentExpenses, income, floorLeft);
  } else {
    for (int k :
         {MedicalExpenses, CasualtyTheftLoss, UnreimbursedEmployee, OtherTwoPercentExpenses})
      LineRule(rec, law, k, income, floorLeft);
  }
  int32_t claimed = 0;
  for (int k = kFirstScheduleA; k <= kLastScheduleA; ++k) claimed += claim[k];
  rec.fieldValue[TotalAllowable] = claimed;
  int32_t total = casualty + medical + twoPercentGroup;
  for (int k : kFullLines) total += rec.allowable[k];
  rec.allowable[TotalAllowable] = total;
  return total;
}

}  // namespace est::schedule_a
