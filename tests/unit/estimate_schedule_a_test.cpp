// Schedule A: the line rule, the floors of the medical, casualty and 2% lines,
// the claimed and allowable totals, and the 2% floor left over at high income.
#include <gtest/gtest.h>

#include "estimate/estimate.h"

namespace est {
namespace {

using namespace field;

ClientRecord WithIncome(int32_t totalIncome) {
  ClientRecord rec;
  InitialiseRecord(rec);
  rec.results.TotalIncome = totalIncome;
  return rec;
}

// Claims the lines as the Schedule A page does, line by line, then totals.
void Claim(ClientRecord& rec, std::initializer_list<std::pair<int, int32_t>> claims) {
  for (auto [k, amount] : claims) {
    rec.fieldValue[k] = amount;
    ApplyScheduleALine(rec, k - 40);
  }
  ComputeScheduleA(rec);
}

// The batch estimate takes each claim as the rule allows it before the pass
// (with no income yet): the claim as it stands, and no floor left over.
TEST(ScheduleA, WithoutIncomeEveryClaimIsAllowedAsItStands) {
  for (int k = kFirstScheduleA; k <= kLastScheduleA; ++k) {
    SCOPED_TRACE(Name(k));
    ClientRecord rec = WithIncome(0);
    rec.results.FloorLeft = 7;
    rec.fieldValue[k] = 1234;
    ApplyScheduleALine(rec, k - 40);
    EXPECT_EQ(rec.allowable[k], 1234);
    EXPECT_EQ(rec.results.FloorLeft, k == UnreimbursedEmployee ? 0 : 7);
  }
}

TEST(ScheduleA, FlooredLinesAtIncome20000) {
  struct Case {
    int field;
    int32_t claim, allowed;
  };
  const Case cases[] = {
      {MedicalExpenses, 1600, 100},  // the floor is a little above 1500
      {MedicalExpenses, 1000, 0},     {MedicalExpenses, 1500, 0},
      {CasualtyTheftLoss, 2500, 500}, {CasualtyTheftLoss, 1999, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << Name(c.field) << " " << c.claim);
    ClientRecord rec = WithIncome(20000);
    Claim(rec, {{c.field, c.claim}});
    EXPECT_EQ(rec.allowable[c.field], c.allowed);
    EXPECT_EQ(rec.allowable[TotalAllowable], c.allowed);
    EXPECT_EQ(rec.fieldValue[TotalAllowable], c.claim);
  }
}

TEST(ScheduleA, TwoPercentLinesShareOneFloor) {
  struct Case {
    int32_t employee, other;
    int32_t employeeAllowed, floorLeft, otherAllowed, total;
  };
  const Case cases[] = {
      {300, 250, 0, 100, 150, 150}, {500, 250, 100, 0, 250, 350},
      {400, 0, 0, 0, 0, 0},  // the floor is a hair below 400
      {0, 1000, 0, 400, 600, 600},  {100, 100, 0, 300, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.employee << " and " << c.other);
    ClientRecord rec = WithIncome(20000);
    Claim(rec, {{UnreimbursedEmployee, c.employee}, {OtherTwoPercentExpenses, c.other}});
    EXPECT_EQ(rec.allowable[UnreimbursedEmployee], c.employeeAllowed);
    EXPECT_EQ(rec.results.FloorLeft, c.floorLeft);
    EXPECT_EQ(rec.allowable[OtherTwoPercentExpenses], c.otherAllowed);
    EXPECT_EQ(rec.allowable[TotalAllowable], c.total);
  }
}

TEST(ScheduleA, LineTenUsesTheFloorLeftByTheLatestLineNine) {
  ClientRecord rec = WithIncome(20000);
  rec.fieldValue[UnreimbursedEmployee] = 300;
  ApplyScheduleALine(rec, 9);
  EXPECT_EQ(rec.results.FloorLeft, 100);
  rec.results.TotalIncome = 50000;  // line 9 not taken again: its FloorLeft stays
  rec.fieldValue[OtherTwoPercentExpenses] = 250;
  ApplyScheduleALine(rec, 10);
  EXPECT_EQ(rec.allowable[OtherTwoPercentExpenses], 150);
}

TEST(ScheduleA, EveryLineInFullWithoutPositiveIncome) {
  for (int32_t income : {0, -5000}) {
    SCOPED_TRACE(income);
    ClientRecord rec = WithIncome(income);
    rec.results.FloorLeft = 77;
    int32_t claimed = 0;
    for (int k = kFirstScheduleA; k <= kLastScheduleA; ++k) {
      rec.fieldValue[k] = 100 * (k - 40);
      ApplyScheduleALine(rec, k - 40);
      claimed += rec.fieldValue[k];
    }
    ComputeScheduleA(rec);
    for (int k = kFirstScheduleA; k <= kLastScheduleA; ++k)
      EXPECT_EQ(rec.allowable[k], rec.fieldValue[k]) << Name(k);
    EXPECT_EQ(rec.results.FloorLeft, 0);
    EXPECT_EQ(rec.fieldValue[TotalAllowable], claimed);
    EXPECT_EQ(rec.allowable[TotalAllowable], claimed);
  }
}

TEST(ScheduleA, TotalsTakeTheTwoPercentGroupAndTheFullLines) {
  ClientRecord rec = WithIncome(20000);
  Claim(rec, {{MedicalExpenses, 1600},
              {StateLocalTaxes, 1},
              {RealEstateTaxes, 2},
              {OtherDeductibleTaxes, 4},
              {MortgageInterest, 8},
              {CharitableContributions, 16},
              {CasualtyTheftLoss, 2500},
              {MovingExpenses, 32},
              {UnreimbursedEmployee, 300},
              {OtherTwoPercentExpenses, 250},
              {MiscDeductions, 64}});
  EXPECT_EQ(rec.fieldValue[TotalAllowable], 1600 + 127 + 2500 + 550);
  EXPECT_EQ(rec.allowable[TotalAllowable], 100 + 127 + 500 + 150);

  // Nothing claimed: nothing allowable, and the whole 2% floor is left.
  ClientRecord empty = WithIncome(20000);
  ComputeScheduleA(empty);
  EXPECT_EQ(empty.allowable[TotalAllowable], 0);
  EXPECT_EQ(empty.fieldValue[TotalAllowable], 0);
  EXPECT_EQ(empty.results.FloorLeft, 400);
}

// At the top of the field limits the 2% floor passes 32767; the part left
// over must stay a plain positive amount for line 10.
TEST(ScheduleA, FloorLeftAboveSixteenBits) {
  ClientRecord rec;
  InitialiseRecord(rec);
  rec.fieldValue[BusinessIncome] = 999999;
  for (int k : {W2Wages1, W2Wages2, W2Wages3, W2Wages4, OtherWages, OtherEarned})
    rec.fieldValue[k] = 99999;
  rec.fieldValue[UnearnedIncome] = 38383;
  rec.fieldValue[OtherTwoPercentExpenses] = 40000;
  ApplyScheduleALine(rec, 10);
  ComputeEstimate(rec);
  ASSERT_EQ(rec.results.TotalIncome, 1638376);
  EXPECT_EQ(rec.results.FloorLeft, 32768);  // floor 32767.52
  EXPECT_EQ(rec.allowable[OtherTwoPercentExpenses], 40000 - 32768);
  EXPECT_EQ(rec.allowable[TotalAllowable], 40000 - 32768);
}

}  // namespace
}  // namespace est
