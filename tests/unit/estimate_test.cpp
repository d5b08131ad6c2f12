// The estimate pass: income totals, earned income credit, care credit,
// exemptions, deduction choice, self-employment tax, the four rate schedules,
// balance and withholding rate, on worked figures and at every band edge.
#include "estimate/estimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "estimate/rounding.h"

namespace est {
namespace {

using namespace field;

// Sets the birth answer to "N" so that the young child part stays out unless a test asks for it.
// The other fields keep their initial values, and the tests lean on those: the starting status
// gives a 3700 standard deduction and one 2350 exemption, and earnings count for the taxpayer
// unless an owner flag is changed.
ClientRecord Fresh() {
  ClientRecord rec;
  InitialiseRecord(rec);
  rec.fieldText[ChildBorn1993] = "N";
  return rec;
}

// Exact halves go to the even neighbour, while a value a hair past the half goes to the nearer
// one. Such values come from binary32 rates: 2767.5 + 26125 at 28% is 10082.5 on paper but
// 10082.5000311 with the binary32 0.28, hence 10083.
TEST(Rounding, HalvesGoToEvenAndFloorGoesDown) {
  const struct {
    double x;
    int32_t rounded, floor;
  } cases[] = {
      {0.5, 0, 0},
      {1.5, 2, 1},
      {2.5, 2, 2},
      {-0.5, 0, -1},
      {-1.5, -2, -2},
      {-2.5, -2, -3},
      {99.99994, 100, 99},
      {100.0000089, 100, 100},
      {10082.5000311, 10083, 10082},
      {2.4999999, 2, 2},
      {-4617.500007, -4618, -4618},
      {0.0, 0, 0},
      {123456.5, 123456, 123456},
      {-123457.5, -123458, -123458},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.x), c.rounded) << c.x;
    EXPECT_EQ(Floor(c.x), c.floor) << c.x;
  }
  // A plain cast to an integer would give 0 here, because it cuts towards zero; Floor goes down. A
  // whole negative number stays as it is.
  EXPECT_EQ(Floor(-0.25), -1);
  EXPECT_EQ(Floor(-3.0), -3);
  // Low16 keeps the low sixteen bits and reads them as a signed number: 32768 has just the sign
  // bit set, and 65537 is 65536 + 1.
  EXPECT_EQ(Low16(32768), -32768);
  EXPECT_EQ(Low16(65537), 1);
}

// The seven earnings add up to 140000, and the other incomes of 1, 10 and 100 each own a digit of
// 140111, so one left out or taken twice shows in the total. The cap of 99999 touches
// TotalEarnedIncome alone; the taxpayer's share and TotalIncome are built from the uncapped sum.
TEST(IncomeTotals, EarnedIncomeIsCappedButTotalIncomeIsNot) {
  ClientRecord rec = Fresh();
  for (int k : kEarnings) rec.fieldValue[k] = 20000;
  rec.fieldValue[UnearnedIncome] = 1;
  rec.fieldValue[GainInterestDividends] = 10;
  rec.fieldValue[IraDistributions] = 100;
  ComputeEstimate(rec);
  EXPECT_EQ(rec.results.TotalEarnedIncome, 99999);
  EXPECT_EQ(rec.results.TotalIncome, 140111);
  EXPECT_EQ(rec.results.TaxpayerEarned, 140000);
  EXPECT_EQ(rec.results.SpouseEarned, 0);

  rec = Fresh();
  rec.fieldValue[W2Wages1] = 99998;
  ComputeEstimate(rec);
  EXPECT_EQ(rec.results.TotalEarnedIncome, 99998);
}

// Each earning is a different power of ten, so the digits of a sum tell which fields went into it.
// The expected sums depend on the order of kEarnings: W-2 #2 gets 10, the business 100000 and the
// other earned income 1000000.
TEST(IncomeTotals, OwnerFlagsSplitEarningsAndOtherFlagsCountForNeither) {
  ClientRecord rec = Fresh();
  int32_t amount = 1;
  for (int k : kEarnings) {
    rec.fieldValue[k] = amount;
    amount *= 10;
  }
  rec.fieldText[W2Owner2] = "S";
  rec.fieldText[BusinessOwner] = "S";
  // The 1000000 belonging to this flag is missing from both shares but still enters the total
  // before the cap.
  rec.fieldText[OtherEarnedOwner] = "";  // not yet refreshed: counts for neither
  ComputeEstimate(rec);
  EXPECT_EQ(rec.results.SpouseEarned, 10 + 100000);
  EXPECT_EQ(rec.results.TaxpayerEarned, 1 + 100 + 1000 + 10000);
  EXPECT_EQ(rec.results.TotalEarnedIncome, 99999);  // 1111111 capped
}

// The cap on earned income has no lower counterpart: 5000 - 8000 stays -3000, and TotalIncome
// follows with -2000. Only TaxableIncome is held at 0.
TEST(IncomeTotals, BusinessLossMakesEarnedIncomeNegative) {
  ClientRecord rec = Fresh();
  rec.fieldValue[W2Wages1] = 5000;
  rec.fieldValue[BusinessIncome] = -8000;
  rec.fieldValue[UnearnedIncome] = 1000;
  ComputeEstimate(rec);
  EXPECT_EQ(rec.results.TotalEarnedIncome, -3000);
  EXPECT_EQ(rec.results.TotalIncome, -2000);
  EXPECT_EQ(rec.results.TaxableIncome, 0);
  EXPECT_EQ(rec.results.WithholdingRate, 0.0f);
}

// The seven withholdings are powers of two adding up to 127, and the other three payments add
// 7000, so each missing field would give a different total.
TEST(IncomeTotals, TaxPaidTakesEveryWithholdingAndEstimatedPayments) {
  ClientRecord rec = Fresh();
  int32_t amount = 1;
  for (int k : kEarningsWithheld) {
    rec.fieldValue[k] = amount;
    amount *= 2;
  }
  rec.fieldValue[GainInterestWithheld] = 1000;
  rec.fieldValue[IraWithheld] = 2000;
  rec.fieldValue[EstimatedTaxPaid] = 4000;
  rec.fieldValue[ChildHealthInsurance] = 50000;  // not a payment
  ComputeEstimate(rec);
  EXPECT_EQ(rec.results.TotalTaxPaid, 127 + 7000);
}

// --- Earned income credit ---------------------------------------------------

struct EicCase {
  int children;
  int32_t earned;
  int32_t otherIncome;  // interest, raising TotalIncome only
  const char* born;
  int32_t premiums;
  // The four figures ComputeEstimate leaves in the results. In each case the credit is basic +
  // young + health; base is the income figure they are worked from.
  int16_t base, basic, young, health;
  int32_t credit;
};

// The parts are cut down to whole dollars, not rounded: 7749 at 18.5% is 1433.565 and gives 1433.
// For one child the basic part grows to 1434 at 7750, stays there up to 12200, then falls by
// 13.21% of the excess: at 12500 that is 1434 - 39.63, cut to 1394.
TEST(EarnedIncomeCredit, CreditTable) {
  const EicCase cases[] = {
      {1, 1000, 0, "N", 0, 1000, 185, 0, 0, 185},
      {2, 1000, 0, "N", 0, 1000, 194, 0, 0, 194},  // binary32 0.195 is a little low
      {1, 7749, 0, "N", 0, 7749, 1433, 0, 0, 1433},
      {1, 7750, 0, "N", 0, 7750, 1434, 0, 0, 1434},
      {1, 12199, 0, "N", 0, 12199, 1434, 0, 0, 1434},
      {1, 12200, 0, "N", 0, 12200, 1434, 0, 0, 1434},
      {2, 7749, 0, "N", 0, 7749, 1511, 0, 0, 1511},
      {2, 12199, 0, "N", 0, 12199, 1511, 0, 0, 1511},
      {2, 12200, 0, "N", 0, 12200, 1496, 0, 0, 1496},  // falls from 1496
      {1, 22200, 0, "N", 0, 22200, 112, 0, 0, 112},    // binary32 0.1321 is a little high
      {2, 23050, 0, "N", 0, 23050, 4, 0, 0, 4},
      {1, 23050, 0, "N", 0, 23050, 0, 0, 0, 0},
      // The base is the larger figure once TotalIncome reaches 12200.
      {1, 10000, 3000, "N", 0, 13000, 1328, 0, 0, 1328},
      {1, 10000, 2199, "N", 0, 10000, 1434, 0, 0, 1434},
      {1, 12500, 0, "N", 0, 12500, 1394, 0, 0, 1394},
      // Young child and health insurance parts.
      {1, 1000, 0, "Y", 0, 1000, 185, 50, 0, 235},
      {1, 7749, 0, "Y", 0, 7749, 1433, 387, 0, 1820},
      {1, 22200, 0, "Y", 0, 22200, 112, 32, 0, 144},
      {2, 23050, 0, "Y", 0, 23050, 4, 2, 0, 6},
      {1, 1000, 0, "N", 1000, 1000, 185, 0, 59, 244},   // binary32 0.06 is a little low
      {1, 5000, 0, "N", 100, 5000, 925, 0, 100, 1025},  // premiums limit the part
      {1, 7749, 0, "N", 5000, 7749, 1433, 0, 464, 1897},
      {1, 22200, 0, "N", 5000, 22200, 112, 0, 39, 151},
      {2, 10000, 0, "Y", 465, 10000, 1511, 388, 465, 2364},  // the greatest credit
      {1, 1000, 0, "y", 0, 1000, 185, 0, 0, 185},            // only "Y" itself counts
  };
  for (const EicCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.children << " children, earned " << c.earned << ", other " << c.otherIncome
                 << ", born " << c.born << ", premiums " << c.premiums);
    ClientRecord rec = Fresh();
    rec.fieldValue[EicChildren] = c.children;
    rec.fieldValue[W2Wages1] = c.earned;
    // Interest raises TotalIncome without touching earned income, which tests the choice of base:
    // 10000 + 2199 stays under 12200 and keeps base 10000, while 10000 + 3000 reaches it and takes
    // 13000.
    rec.fieldValue[GainInterestDividends] = c.otherIncome;
    rec.fieldText[ChildBorn1993] = c.born;
    rec.fieldValue[ChildHealthInsurance] = c.premiums;
    ComputeEstimate(rec);
    EXPECT_EQ(rec.results.EicBase, c.base);
    EXPECT_EQ(rec.results.EicBasic, c.basic);
    EXPECT_EQ(rec.results.EicYoungChild, c.young);
    EXPECT_EQ(rec.results.EicHealth, c.health);
    EXPECT_EQ(rec.results.EarnedIncomeCredit, c.credit);
  }
}

// A pass that grants no credit sets EarnedIncomeCredit to 0 but leaves the base and the three
// parts from the pass before. They may therefore describe older input, and code reading them must
// look at the credit first.
TEST(EarnedIncomeCredit, NoCreditOutsideTheLimitsAndPartsKeepTheirValues) {
  struct Case {
    const char* why;
    int children;
    int32_t wages, business, interest;
  };
  // The limit of 23050 applies to earned income and to total income separately: the second case
  // earns just 20000 but totals 23051. The loss cases have a positive total, 500 and 4000, and
  // still get nothing because earned income is not above 0.
  const Case cases[] = {
      {"earned one dollar over the limit", 2, 23051, 0, 0},
      {"total income over the limit", 1, 20000, 0, 3051},
      {"no children for the credit", 0, 10000, 0, 0},
      {"a loss leaves no earned income", 1, 3000, -3000, 500},
      {"a loss makes earned income negative", 1, 3000, -4000, 5000},
      {"no income at all", 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ClientRecord rec = Fresh();
    rec.fieldValue[EicChildren] = 2;
    rec.fieldValue[W2Wages1] = 10000;
    rec.fieldText[ChildBorn1993] = "Y";
    rec.fieldValue[ChildHealthInsurance] = 1000;
    ComputeEstimate(rec);
    // The first pass must fill every part with a known value, or the checks for kept values below
    // would mean nothing.
    ASSERT_EQ(rec.results.EarnedIncomeCredit, 2364);

    rec.fieldValue[EicChildren] = c.children;
    rec.fieldValue[W2Wages1] = c.wages;
    rec.fieldValue[BusinessIncome] = c.business;
    rec.fieldValue[GainInterestDividends] = c.interest;
    ComputeEstimate(rec);
    EXPECT_EQ(rec.results.EarnedIncomeCredit, 0);
    EXPECT_EQ(rec.results.EicBase, 10000);
    EXPECT_EQ(rec.results.EicBasic, 1511);
    EXPECT_EQ(rec.results.EicYoungChild, 388);
    EXPECT_EQ(rec.results.EicHealth, 465);
  }
}

// Wages of 5000 lie below the 6050 of deduction and exemption, so there is no tax and nothing was
// paid in. The whole credit, 18.5% of 5000, still comes back as a refund, and NetBalance carries
// it with a minus sign.
TEST(EarnedIncomeCredit, IsRefundable) {
  ClientRecord rec = Fresh();
  rec.fieldValue[EicChildren] = 1;
  rec.fieldValue[W2Wages1] = 5000;
  ComputeEstimate(rec);
  EXPECT_EQ(rec.results.TotalTaxDue, 0);
  EXPECT_EQ(rec.results.EarnedIncomeCredit, 925);
  EXPECT_EQ(rec.results.Refund, 925);
  EXPECT_EQ(rec.results.BalanceDue, 0);
  EXPECT_EQ(rec.results.NetBalance, -925);
}

// --- Care credit ---------------------------------------------------------------

struct CareCase {
  const char* status;
  int32_t taxpayer, spouse;  // W-2 #1 (flag T) and W-2 #2 (flag S)
  int32_t paid;
  int careDependents;
  int32_t expenses, careEarned;
  float rate;
  int32_t credit;
};

// Expenses are limited to 2400 with one care dependent and to 4800 otherwise. For M and P the care
// income is the lower of the two earners' figures, for the other statuses their sum. The rate is
// 0.30 below 10000 and loses a cent for each step of 2000 until it rests at 0.20 from 28000.
TEST(CareCredit, ExpensesRateAndCredit) {
  const CareCase cases[] = {
      {"M", 30000, 9000, 3000, 1, 2400, 9000, 0.30f, 720},
      {"M", 30000, 9000, 2400, 1, 2400, 9000, 0.30f, 720},
      {"M", 30000, 9000, 2401, 1, 2400, 9000, 0.30f, 720},
      {"M", 9000, 30000, 6000, 2, 4800, 9000, 0.30f, 1440},
      {"P", 9000, 30000, 4800, 2, 4800, 9000, 0.30f, 1440},
      {"S", 30000, 0, 4801, 2, 4800, 30000, 0.20f, 960},
      {"S", 30000, 0, 6000, 0, 4800, 30000, 0.20f, 0},      // no care dependent
      {"H", 6000, 6000, 1000, 1, 1000, 12000, 0.28f, 280},  // the sum outside M and P
      {"Q", 6000, 6000, 1000, 1, 1000, 12000, 0.28f, 280},
      {"S", 0, 0, 1000, 1, 1000, 0, 0.30f, 0},        // no earnings at all
      {"M", 0, 20000, 1000, 1, 1000, 0, 0.30f, 300},  // one earner is enough
      // The rate table at each edge.
      {"S", 9999, 0, 1000, 2, 1000, 9999, 0.30f, 300},
      {"S", 10000, 0, 1000, 2, 1000, 10000, 0.29f, 290},
      {"S", 11999, 0, 1000, 2, 1000, 11999, 0.29f, 290},
      {"S", 12000, 0, 1000, 2, 1000, 12000, 0.28f, 280},
      {"S", 14000, 0, 1000, 2, 1000, 14000, 0.27f, 270},
      {"S", 16000, 0, 1000, 2, 1000, 16000, 0.26f, 260},
      {"S", 18000, 0, 1000, 2, 1000, 18000, 0.25f, 250},
      {"S", 19999, 0, 1000, 2, 1000, 19999, 0.25f, 250},
      {"S", 20000, 0, 1000, 2, 1000, 20000, 0.24f, 240},
      {"S", 22000, 0, 1000, 2, 1000, 22000, 0.23f, 230},
      {"S", 24000, 0, 1000, 2, 1000, 24000, 0.22f, 220},
      {"S", 26000, 0, 1000, 2, 1000, 26000, 0.21f, 210},
      {"S", 27999, 0, 1000, 2, 1000, 27999, 0.21f, 210},
      {"S", 28000, 0, 1000, 2, 1000, 28000, 0.20f, 200},
      // 0.25 is exact: 2.5 and 1.5 both round to the even 2.
      {"S", 18000, 0, 10, 1, 10, 18000, 0.25f, 2},
      {"S", 18000, 0, 6, 1, 6, 18000, 0.25f, 2},
      {"S", 18000, 0, 14, 1, 14, 18000, 0.25f, 4},
  };
  for (const CareCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.taxpayer << "/" << c.spouse << " paid "
                                    << c.paid << " dependents " << c.careDependents);
    ClientRecord rec = Fresh();
    rec.fieldText[FilingStatus] = c.status;
    rec.fieldValue[W2Wages1] = c.taxpayer;
    rec.fieldValue[W2Wages2] = c.spouse;
    // Without this flag both wages would count for the taxpayer, and the lower of the two figures
    // for M and P would be the spouse's 0.
    rec.fieldText[W2Owner2] = "S";
    rec.fieldValue[DependentCarePaid] = c.paid;
    rec.fieldValue[CareDependents] = c.careDependents;
    ComputeEstimate(rec);
    EXPECT_EQ(rec.results.CareExpenses, c.expenses);
    EXPECT_EQ(rec.results.CareEarnedIncome, c.careEarned);
    // The comparison is exact, so the table holds float literals: a double 0.30 is not equal to
    // the binary32 0.30.
    EXPECT_EQ(rec.results.CareRate, c.rate);
    EXPECT_EQ(rec.results.CareCredit, c.credit);
  }
}

// Care income of -4000 falls into the first band of the rate table, so 2000 at 0.30 gives 600 even
// though nothing was earned on balance. CareCredit keeps the full 600 when the tax is only 15; the
// tax stops at 0 and the remaining 585 is not refunded, unlike the earned income credit.
TEST(CareCredit, NegativeCareIncomeTakesTheFirstRateAndExcessCreditIsLost) {
  ClientRecord rec = Fresh();
  rec.fieldValue[BusinessIncome] = -5000;
  rec.fieldValue[W2Wages1] = 1000;
  rec.fieldValue[DependentCarePaid] = 2000;
  rec.fieldValue[CareDependents] = 2;
  ComputeEstimate(rec);
  EXPECT_EQ(rec.results.CareEarnedIncome, -4000);
  EXPECT_EQ(rec.results.CareRate, 0.30f);
  EXPECT_EQ(rec.results.CareCredit, 600);

  // Schedule tax of 15 (taxable 100) against a credit of 600.
  rec = Fresh();
  rec.fieldValue[W2Wages1] = 6150;
  rec.fieldValue[DependentCarePaid] = 2000;
  rec.fieldValue[CareDependents] = 2;
  ComputeEstimate(rec);
  EXPECT_EQ(rec.results.TaxableIncome, 100);
  EXPECT_EQ(rec.results.CareCredit, 600);
  EXPECT_EQ(rec.results.TotalTaxDue, 0);
  EXPECT_EQ(rec.results.Refund, 0);
}

// --- Exemptions and deduction ----------------------------------------------------

TEST(Exemptions, PersonalDependentsAndBlindOrOver65) {
  struct Case {
    const char* status;
    int dependents, blind65;
    int16_t total;
  };
  // Each person counts 2350, with two persons for M and one for the other statuses, plus the
  // dependents; each blind or over 65 count adds 700. For M with 3 and 2 that is 5 * 2350 + 2 *
  // 700 = 13150.
  const Case cases[] = {{"S", 0, 0, 2350}, {"M", 0, 0, 4700},  {"P", 0, 1, 3050}, {"H", 3, 0, 9400},
                        {"Q", 1, 4, 7500}, {"M", 9, 4, 28650}, {"M", 3, 2, 13150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " " << c.dependents << " " << c.blind65);
    ClientRecord rec = Fresh();
    rec.fieldText[FilingStatus] = c.status;
    rec.fieldValue[TotalDependents] = c.dependents;
    rec.fieldValue[Blind65Count] = c.blind65;
    ComputeEstimate(rec);
    EXPECT_EQ(rec.results.ExemptionTotal, c.total);
  }
}

// The labels are padded to eight characters and compared with their blanks. Nothing is itemized,
// so the deduction taken equals the standard one for each status.
TEST(Deduction, StatusLabelsAndStandardDeductions) {
  struct Case {
    const char* code;
    const char* label;
    int32_t standard;
  };
  const Case cases[] = {{"S", "Single  ", 3700},
                        {"M", "MF/Joint", 6200},
                        {"P", "MF/Sep  ", 3100},
                        {"H", "H/H     ", 5450},
                        {"Q", "Qual/Wid", 6200}};
  for (const Case& c : cases) {
    ClientRecord rec = Fresh();
    rec.fieldText[FilingStatus] = c.code;
    rec.fieldValue[W2Wages1] = 50000;
    ComputeEstimate(rec);
    EXPECT_EQ(rec.statusText, c.label);
    EXPECT_EQ(rec.results.StandardDeduction, c.standard) << c.code;
    EXPECT_EQ(rec.results.Deduction, c.standard) << c.code;
  }
}

TEST(Deduction, ItemizedOnlyWhenAboveTheStandardDeduction) {
  ClientRecord rec = Fresh();
  rec.fieldValue[W2Wages1] = 40000;
  rec.fieldValue[MortgageInterest] = 3700;
  ApplyScheduleALine(rec, 5);
  ComputeEstimate(rec);
  EXPECT_EQ(rec.allowable[TotalAllowable], 3700);
  EXPECT_EQ(rec.results.Deduction, 3700);
  EXPECT_EQ(rec.results.DeductionPlusExemptions, 6050);
  // 40000 - 3700 - 2350. At the tie both choices give this figure; one dollar more of interest
  // makes the itemized total win and lowers the taxable income by one.
  EXPECT_EQ(rec.results.TaxableIncome, 33950);

  rec.fieldValue[MortgageInterest] = 3701;
  ApplyScheduleALine(rec, 5);
  ComputeEstimate(rec);
  EXPECT_EQ(rec.results.StandardDeduction, 3700);
  EXPECT_EQ(rec.results.Deduction, 3701);
  EXPECT_EQ(rec.results.TaxableIncome, 33949);
}

// --- Self-employment tax ----------------------------------------------------------

TEST(SelfEmploymentTax, BaseAndTax) {
  struct Case {
    int32_t business, base, tax;
  };
  // The base is 92.35% of the business income, rounded, and the tax is cut down to whole dollars.
  // A base of 400 is taxed and 399 is not: 433 gives 399.88, rounded to 400, while 432 gives
  // 398.95. Above 57600 the tax grows by only 2.9%: the last 865899 of a base of 923499 add 25111
  // to 8812. A loss gives a negative base but no tax.
  const Case cases[] = {
      {1083, 1000, 152},  // binary32 0.153 is a little low
      {433, 400, 61},
      {432, 399, 0},
      {62371, 57600, 8812},
      {62372, 57601, 8812},
      {999999, 923499, 33923},
      {-5000, -4618, 0},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    ClientRecord rec = Fresh();
    rec.fieldValue[BusinessIncome] = c.business;
    ComputeEstimate(rec);
    EXPECT_EQ(rec.results.SeBase, c.base) << c.business;
    EXPECT_EQ(rec.results.SelfEmploymentTax, c.tax) << c.business;
  }
}

// --- Rate schedules -----------------------------------------------------------------

TEST(IncomeTax, EveryBandEdgeOfTheFourSchedules) {
  struct Case {
    const char* status;
    int32_t taxable, tax;
  };
  // Most amounts come in pairs around a band edge, so a wrong limit, base amount or rate shows in
  // one of the two. For S, 22100 at 15% is 3315, and the next 100 at 28% brings 3343. For P, 44575
  // gives 2767.5 + 7315 = 10082.5, which the slightly high binary32 0.28 pushes up to 10083.
  const Case cases[] = {
      {"S", 1, 0},          {"S", 99, 15},        {"S", 22100, 3315},   {"S", 22101, 3315},
      {"S", 22200, 3343},   {"S", 53500, 12107},  {"S", 53600, 12138},  {"S", 115000, 31172},
      {"S", 115100, 31208}, {"S", 250000, 79772}, {"S", 250100, 79812}, {"M", 36900, 5535},
      {"M", 37000, 5563},   {"M", 89150, 20165},  {"M", 89250, 20196},  {"M", 140000, 35929},
      {"M", 140100, 35965}, {"M", 250000, 75529}, {"M", 250100, 75568}, {"Q", 36900, 5535},
      {"Q", 250100, 75568}, {"P", 18450, 2768},   {"P", 18550, 2796},   {"P", 44575, 10083},
      {"P", 44675, 10114},  {"P", 70000, 17964},  {"P", 70100, 18000},  {"P", 125000, 37764},
      {"P", 125100, 37804}, {"H", 29600, 4440},   {"H", 29700, 4468},   {"H", 76400, 17544},
      {"H", 76500, 17575},  {"H", 127500, 33385}, {"H", 127600, 33421}, {"H", 250000, 77485},
      {"H", 250100, 77525},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.status << " taxable " << c.taxable);
    ClientRecord rec = Fresh();
    rec.fieldText[FilingStatus] = c.status;
    // This first pass also yields the deduction and exemptions for the status. Adding them to the
    // wanted taxable amount gives the income for the second pass, entered as unearned so that no
    // self-employment tax or credit comes into play.
    ComputeEstimate(rec);  // taxable 0: no tax
    ASSERT_EQ(rec.results.TotalTaxDue, 0);
    const int32_t subtracted = rec.results.DeductionPlusExemptions;
    rec.fieldValue[UnearnedIncome] = c.taxable + subtracted;
    ComputeEstimate(rec);
    // Stops the case if the income did not land on the intended amount, since the tax would then
    // belong to another point of the schedule.
    ASSERT_EQ(rec.results.TaxableIncome, c.taxable);
    EXPECT_EQ(rec.results.TotalTaxDue, c.tax);
  }
}

TEST(Balance, RefundOrBalanceDueWithSelfEmploymentTax) {
  ClientRecord rec = Fresh();
  rec.fieldValue[W2Wages1] = 28150;  // taxable 22100: tax 3315
  rec.fieldValue[W2Withheld1] = 4000;
  ComputeEstimate(rec);
  EXPECT_EQ(rec.results.TotalTaxDue, 3315);
  EXPECT_EQ(rec.results.Refund, 685);
  EXPECT_EQ(rec.results.BalanceDue, 0);
  EXPECT_EQ(rec.results.NetBalance, -685);

  // The same record is computed again with more income. The extra 1083 is taxed at 28%, while the
  // self-employment tax stays out of TotalTaxDue and joins only in the balance: 3618 - 3000 + 152
  // = 770.
  rec.fieldValue[BusinessIncome] = 1083;  // self-employment tax 152, income tax 3315 + 303
  rec.fieldValue[W2Withheld1] = 3000;
  ComputeEstimate(rec);
  EXPECT_EQ(rec.results.TotalTaxDue, 3618);
  EXPECT_EQ(rec.results.SelfEmploymentTax, 152);
  EXPECT_EQ(rec.results.BalanceDue, 3618 - 3000 + 152);
  EXPECT_EQ(rec.results.NetBalance, rec.results.BalanceDue);
  EXPECT_EQ(rec.results.Refund, 0);
}

// The rate is 100 * (wage withholding + estimated payments) / capped earned income: 3000 + 1000 on
// 20000 gives 20. Wages of 200000 are divided as 99999, and no earnings give 0 instead of a
// division by zero.
TEST(WithholdingRate, PercentOfCappedEarnedIncome) {
  struct Case {
    int32_t wages, withheld, estimated, interestWithheld, iraWithheld;
    float rate;
  };
  const Case cases[] = {
      {20000, 3000, 0, 0, 0, 15.0f},
      {20000, 3000, 1000, 500, 700, 20.0f},  // interest and IRA withholding left out
      {3, 1, 0, 0, 0, 100.0f / 3.0f},        // the quotient rounded to binary32
      {30000, 1, 0, 0, 0, 100.0f / 30000.0f},
      {1, 99999, 0, 0, 0, 9999.0f},  // capped for the display
      {200000, 32000, 0, 0, 0, 32000.0f * 100 / 99999},
      {0, 5000, 0, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wages << " " << c.withheld);
    ClientRecord rec = Fresh();
    rec.fieldValue[W2Wages1] = c.wages;
    rec.fieldValue[W2Withheld1] = c.withheld;
    rec.fieldValue[EstimatedTaxPaid] = c.estimated;
    rec.fieldValue[GainInterestWithheld] = c.interestWithheld;
    rec.fieldValue[IraWithheld] = c.iraWithheld;
    ComputeEstimate(rec);
    // Compared exactly, so the expected values multiply by 100 first and divide once, in float.
    // Dividing first would round twice and could differ in the last bit.
    EXPECT_EQ(rec.results.WithholdingRate, c.rate);
  }
}

// --- The law as a table -----------------------------------------------------

// Every figure of the table is the one the pass applies: each case changes
// one figure of a copy of this year's law and names a result of a client it
// must move. A figure left written in the engine would leave it unmoved.
TEST(TaxLaw, ThePassAppliesEveryFigureOfTheTableItIsGiven) {
  // Falling credit for two children, a young child and premiums, care for
  // one dependent, a box for 65, taxed in the 15% band.
  ClientRecord modest = Fresh();
  modest.fieldValue[W2Wages1] = 15000;
  modest.fieldValue[W2Withheld1] = 900;
  modest.fieldValue[EicChildren] = 2;
  modest.fieldValue[TotalDependents] = 2;
  modest.fieldText[ChildBorn1993] = "Y";
  modest.fieldValue[ChildHealthInsurance] = 1000;
  modest.fieldValue[DependentCarePaid] = 3000;
  modest.fieldValue[CareDependents] = 1;
  modest.fieldValue[Blind65Count] = 1;
  // The rising credit for one child.
  ClientRecord low = Fresh();
  low.fieldValue[W2Wages1] = 5000;
  low.fieldValue[EicChildren] = 1;
  // Capped earnings, self-employment above the wage base, the three floors,
  // taxed in the 36% band, withholding at 20%.
  ClientRecord high = Fresh();
  high.fieldValue[W2Wages1] = 95000;
  high.fieldValue[W2Withheld1] = 20000;
  high.fieldValue[BusinessIncome] = 90000;
  high.fieldValue[MedicalExpenses] = 20000;
  high.fieldValue[CasualtyTheftLoss] = 30000;
  high.fieldValue[UnreimbursedEmployee] = 5000;

  const struct {
    const char* figure;
    const ClientRecord& client;
    void (*change)(TaxLaw&);
    double (*result)(const ClientRecord&);
  } cases[] = {
      {"eic.incomeLimit", modest, [](TaxLaw& l) { l.eic.incomeLimit = 14000; },
       [](const ClientRecord& c) -> double { return c.results.EarnedIncomeCredit; }},
      {"eic.maxChildren", modest, [](TaxLaw& l) { l.eic.maxChildren = 1; },
       [](const ClientRecord& c) -> double { return c.results.EarnedIncomeCredit; }},
      {"eic.fallStart", modest, [](TaxLaw& l) { l.eic.fallStart = 16000; },
       [](const ClientRecord& c) -> double { return c.results.EicBasic; }},
      {"eic.basicTwoChildren.fall", modest, [](TaxLaw& l) { l.eic.basicTwoChildren.fall = 0.1f; },
       [](const ClientRecord& c) -> double { return c.results.EicBasic; }},
      {"eic.youngChild.fallFrom", modest, [](TaxLaw& l) { l.eic.youngChild.fallFrom = 300; },
       [](const ClientRecord& c) -> double { return c.results.EicYoungChild; }},
      {"eic.health.fall", modest, [](TaxLaw& l) { l.eic.health.fall = 0.01f; },
       [](const ClientRecord& c) -> double { return c.results.EicHealth; }},
      {"eic.basicOneChild.rise", low, [](TaxLaw& l) { l.eic.basicOneChild.rise = 0.1f; },
       [](const ClientRecord& c) -> double { return c.results.EicBasic; }},
      {"eic.plateauStart", low, [](TaxLaw& l) { l.eic.plateauStart = 4000; },
       [](const ClientRecord& c) -> double { return c.results.EicBasic; }},
      {"eic.basicOneChild.plateau", low,
       [](TaxLaw& l) {
         l.eic.plateauStart = 4000;
         l.eic.basicOneChild.plateau = 700;
       },
       [](const ClientRecord& c) -> double { return c.results.EicBasic - 700; }},
      {"care.oneDependentCap", modest, [](TaxLaw& l) { l.care.oneDependentCap = 2000; },
       [](const ClientRecord& c) -> double { return c.results.CareExpenses; }},
      {"care.cap", modest,
       [](TaxLaw& l) {
         l.care.oneDependentCap = 9000;
         l.care.cap = 2500;
       },
       [](const ClientRecord& c) -> double { return c.results.CareExpenses - 2500; }},
      {"care.rates", modest, [](TaxLaw& l) { l.care.rates[3] = 0.5f; },
       [](const ClientRecord& c) -> double { return c.results.CareRate; }},
      {"care.firstStepFrom", modest, [](TaxLaw& l) { l.care.firstStepFrom = 16000; },
       [](const ClientRecord& c) -> double { return c.results.CareRate; }},
      {"care.step", modest, [](TaxLaw& l) { l.care.step = 1000; },
       [](const ClientRecord& c) -> double { return c.results.CareRate; }},
      {"care.lowestRateFrom", modest, [](TaxLaw& l) { l.care.lowestRateFrom = 15000; },
       [](const ClientRecord& c) -> double { return c.results.CareRate; }},
      {"exemption", modest, [](TaxLaw& l) { l.exemption = 2000; },
       [](const ClientRecord& c) -> double { return c.results.ExemptionTotal; }},
      {"blindOr65", modest, [](TaxLaw& l) { l.blindOr65 = 800; },
       [](const ClientRecord& c) -> double { return c.results.ExemptionTotal; }},
      {"statuses.standardDeduction", modest,
       [](TaxLaw& l) { l.statuses[0].standardDeduction = 4000; },
       [](const ClientRecord& c) -> double { return c.results.StandardDeduction; }},
      {"statuses.personalExemptions", modest,
       [](TaxLaw& l) { l.statuses[0].personalExemptions = 2; },
       [](const ClientRecord& c) -> double { return c.results.ExemptionTotal; }},
      {"statuses.schedule", high, [](TaxLaw& l) { l.statuses[0].schedule = kJointSchedule; },
       [](const ClientRecord& c) -> double { return c.results.TotalTaxDue; }},
      {"schedules.rate", high, [](TaxLaw& l) { l.schedules[kSingleSchedule][3].rate = 0.4f; },
       [](const ClientRecord& c) -> double { return c.results.TotalTaxDue; }},
      {"schedules.upTo", high, [](TaxLaw& l) { l.schedules[kSingleSchedule][2].upTo = 200000; },
       [](const ClientRecord& c) -> double { return c.results.TotalTaxDue; }},
      {"schedules.base", high, [](TaxLaw& l) { l.schedules[kSingleSchedule][3].base = 30000; },
       [](const ClientRecord& c) -> double { return c.results.TotalTaxDue; }},
      {"earnedIncomeCap", high, [](TaxLaw& l) { l.earnedIncomeCap = 150000; },
       [](const ClientRecord& c) -> double { return c.results.TotalEarnedIncome; }},
      {"withholdingRateCap", high, [](TaxLaw& l) { l.withholdingRateCap = 5.0f; },
       [](const ClientRecord& c) -> double { return c.results.WithholdingRate; }},
      {"selfEmployment.earningsShare", high,
       [](TaxLaw& l) { l.selfEmployment.earningsShare = 0.5f; },
       [](const ClientRecord& c) -> double { return c.results.SeBase; }},
      {"selfEmployment.fullRate", high, [](TaxLaw& l) { l.selfEmployment.fullRate = 0.1f; },
       [](const ClientRecord& c) -> double { return c.results.SelfEmploymentTax; }},
      {"selfEmployment.medicareRate", high, [](TaxLaw& l) { l.selfEmployment.medicareRate = 0.1f; },
       [](const ClientRecord& c) -> double { return c.results.SelfEmploymentTax; }},
      {"selfEmployment.wageBase", high, [](TaxLaw& l) { l.selfEmployment.wageBase = 60000; },
       [](const ClientRecord& c) -> double { return c.results.SelfEmploymentTax; }},
      {"selfEmployment.minimumBase", high, [](TaxLaw& l) { l.selfEmployment.minimumBase = 90000; },
       [](const ClientRecord& c) -> double { return c.results.SelfEmploymentTax; }},
      {"scheduleA.medicalFloor", high, [](TaxLaw& l) { l.scheduleA.medicalFloor = 0.05f; },
       [](const ClientRecord& c) -> double { return c.allowable[MedicalExpenses]; }},
      {"scheduleA.casualtyFloor", high, [](TaxLaw& l) { l.scheduleA.casualtyFloor = 0.05f; },
       [](const ClientRecord& c) -> double { return c.allowable[CasualtyTheftLoss]; }},
      {"scheduleA.miscFloor", high, [](TaxLaw& l) { l.scheduleA.miscFloor = 0.01f; },
       [](const ClientRecord& c) -> double { return c.allowable[UnreimbursedEmployee]; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.figure);
    ClientRecord asLaw = c.client;
    ComputeEstimate(asLaw);
    TaxLaw changed = kTaxLaw1993;
    c.change(changed);
    ClientRecord asChanged = c.client;
    ComputeEstimate(asChanged, changed);
    EXPECT_NE(c.result(asChanged), c.result(asLaw));
  }
}

TEST(TaxLaw, AStatusIsFoundByItsCodeWhereverTheTableHoldsIt) {
  TaxLaw reordered = kTaxLaw1993;
  std::swap(reordered.statuses[1], reordered.statuses[3]);
  for (const char* code : {"S", "M", "P", "H", "Q", "X"}) {
    SCOPED_TRACE(code);
    ClientRecord asLaw = Fresh();
    asLaw.fieldText[FilingStatus] = code;
    asLaw.fieldValue[W2Wages1] = 60000;
    ClientRecord asReordered = asLaw;
    ComputeEstimate(asLaw);
    ComputeEstimate(asReordered, reordered);
    EXPECT_EQ(asReordered.results.TotalTaxDue, asLaw.results.TotalTaxDue);
    EXPECT_EQ(asReordered.results.StandardDeduction, asLaw.results.StandardDeduction);
    EXPECT_EQ(asReordered.statusText, asLaw.statusText);
  }
}

}  // namespace
}  // namespace est
