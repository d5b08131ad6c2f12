// The estimate pass: income totals, earned income credit, care credit,
// exemptions, the deduction, taxable income, self-employment tax, income tax,
// balance and withholding rate, computed from the record without I/O.
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "estimate/estimate.h"
#include "estimate/rounding.h"
#include "estimate/schedule_a_rules.h"

namespace est {

namespace {

using namespace field;

// --- Earned income credit -------------------------------------------------

constexpr int32_t kEicIncomeLimit = 23050;
constexpr int32_t kEicPlateauStart = 7750;
constexpr int32_t kEicFallStart = 12200;

// One part of the credit: rising by `rise` below the plateau, the plateau
// amount, then falling from `fallFrom` by `fall` per dollar above 12200.
struct EicPart {
  float rise;
  int32_t plateau;
  int32_t fallFrom;
  float fall;
};
constexpr EicPart kBasicOneChild{0.185f, 1434, 1434, 0.1321f};
// The falling range for two children starts below the plateau amount.
constexpr EicPart kBasicTwoChildren{0.195f, 1511, 1496, 0.1375f};
constexpr EicPart kYoungChild{0.05f, 388, 388, 0.0355f};
constexpr EicPart kHealth{0.06f, 465, 465, 0.0425f};

int16_t EicPartAmount(const EicPart& part, int16_t base) {
  if (base < kEicPlateauStart) return Low16(Floor(base * static_cast<double>(part.rise)));
  if (base < kEicFallStart) return Low16(part.plateau);
  int16_t over = Low16(base - kEicFallStart);
  return Low16(Floor(part.fallFrom - over * static_cast<double>(part.fall)));
}

void ComputeEarnedIncomeCredit(const ClientRecord& rec, EstimateResults& r) {
  const int32_t children = rec.fieldValue[EicChildren];
  if (r.TotalEarnedIncome <= 0 || r.TotalEarnedIncome > kEicIncomeLimit || r.TotalIncome <= 0 ||
      r.TotalIncome > kEicIncomeLimit || children < 1 || children > 2) {
    // The part values stay as the last qualifying pass left them.
    r.EarnedIncomeCredit = 0;
    return;
  }
  const int32_t base =
      r.TotalIncome < kEicFallStart
          ? r.TotalEarnedIncome
          : (r.TotalEarnedIncome > r.TotalIncome ? r.TotalEarnedIncome : r.TotalIncome);
  r.EicBase = Low16(base);
  r.EicBasic = EicPartAmount(children == 1 ? kBasicOneChild : kBasicTwoChildren, r.EicBase);
  r.EicYoungChild = 0;
  const std::string& born = rec.fieldText[ChildBorn1993];
  if (born.size() == 1 && born[0] == 'Y') r.EicYoungChild = EicPartAmount(kYoungChild, r.EicBase);
  r.EicHealth = 0;
  const int32_t premiums = rec.fieldValue[ChildHealthInsurance];
  if (premiums <= 0) {
    r.EarnedIncomeCredit = Low16(r.EicBasic + r.EicYoungChild);
    return;
  }
  r.EicHealth = EicPartAmount(kHealth, r.EicBase);
  if (r.EicHealth > premiums) r.EicHealth = Low16(premiums);
  r.EarnedIncomeCredit = Low16(r.EicBasic + r.EicYoungChild + r.EicHealth);
}

// --- Filing status, deduction and rate schedules --------------------------

struct Band {
  int32_t upTo;  // the band's top, included in it
  double base;   // tax at the band's lower threshold
  float rate;
};
using Schedule = Band[5];
constexpr int32_t kTop = std::numeric_limits<int32_t>::max();

constexpr Schedule kSingle = {{22100, 0, 0.15f},
                              {53500, 3315, 0.28f},
                              {115000, 12107, 0.31f},
                              {250000, 31172, 0.36f},
                              {kTop, 79772, 0.396f}};
constexpr Schedule kJoint = {{36900, 0, 0.15f},
                             {89150, 5535, 0.28f},
                             {140000, 20165, 0.31f},
                             {250000, 35928.5, 0.36f},
                             {kTop, 75528.5, 0.396f}};
constexpr Schedule kSeparate = {{18450, 0, 0.15f},
                                {44575, 2767.5, 0.28f},
                                {70000, 10082.5, 0.31f},
                                {125000, 17964.25, 0.36f},
                                {kTop, 37764.25, 0.396f}};
constexpr Schedule kHeadOfHousehold = {{29600, 0, 0.15f},
                                       {76400, 4440, 0.28f},
                                       {127500, 17544, 0.31f},
                                       {250000, 33385, 0.36f},
                                       {kTop, 77485, 0.396f}};

struct FilingStatusRow {
  char code;
  int32_t standardDeduction;
  int16_t personalExemptions;
  const Schedule* schedule;
};
constexpr FilingStatusRow kStatusRows[] = {
    {'S', 3700, 1, &kSingle},          {'M', 6200, 2, &kJoint}, {'P', 3100, 1, &kSeparate},
    {'H', 5450, 1, &kHeadOfHousehold}, {'Q', 6200, 1, &kJoint},
};

// The code is always one of the five; anything else is read as single so
// that the pass still yields an estimate.
const FilingStatusRow& StatusRow(const std::string& code) {
  static constexpr auto kIndex = [] {
    std::array<uint8_t, 256> index{};
    for (uint8_t i = 0; i < std::size(kStatusRows); ++i)
      index[static_cast<unsigned char>(kStatusRows[i].code)] = i;
    return index;
  }();
  const unsigned char c = code.size() == 1 ? static_cast<unsigned char>(code[0]) : 0;
  return kStatusRows[kIndex[c]];
}

// The record's labels of the five codes, looked up once.
std::string_view LabelOf(const FilingStatusRow& row) {
  static const auto kLabels = [] {
    std::array<std::string_view, std::size(kStatusRows)> labels;
    for (size_t i = 0; i < labels.size(); ++i)
      labels[i] = StatusLabel(std::string_view(&kStatusRows[i].code, 1));
    return labels;
  }();
  return kLabels[static_cast<size_t>(&row - kStatusRows)];
}

// A label is eight characters, or none: compared as one word, not by a call
// into the library.
bool SameLabel(const std::string& text, std::string_view label) {
  if (text.size() != label.size()) return false;
  if (label.size() == 8) return std::memcmp(text.data(), label.data(), 8) == 0;
  return text == label;
}

int32_t ScheduleTax(const Schedule& schedule, int32_t taxable) {
  int32_t lower = 0;
  for (const Band& band : schedule) {
    if (taxable <= band.upTo)
      return RoundHalfEven((taxable - lower) * static_cast<double>(band.rate) + band.base);
    lower = band.upTo;
  }
  return 0;  // not reached: the top band has no limit
}

// --- Child and dependent care credit ---------------------------------------

// 0.30 below 10000 of earned income, one point less per 2000 above, 0.20
// from 28000.
constexpr float kCareRates[] = {0.30f, 0.29f, 0.28f, 0.27f, 0.26f, 0.25f,
                                0.24f, 0.23f, 0.22f, 0.21f, 0.20f};

float CareRateFor(int32_t careEarned) {
  if (careEarned < 10000) return kCareRates[0];
  if (careEarned >= 28000) return kCareRates[10];
  return kCareRates[1 + (careEarned - 10000) / 2000];
}

// --- Earnings by owner ------------------------------------------------------

// The masks that give an amount to the taxpayer or the spouse, by the owner
// flag's byte ("T" or "S"; any other owns nothing).
struct OwnerShare {
  int32_t taxpayer, spouse;
};
constexpr auto kShareOf = [] {
  std::array<OwnerShare, 256> shares{};
  shares['T'] = {-1, 0};
  shares['S'] = {0, -1};
  return shares;
}();

// --- Self-employment tax ----------------------------------------------------

constexpr float kSeEarningsShare = 0.9235f;
constexpr float kSeFullRate = 0.153f;
constexpr float kSeMedicareRate = 0.029f;
constexpr int32_t kSeWageBase = 57600;
constexpr int32_t kSeMinimum = 400;

}  // namespace

void ComputeEstimate(ClientRecord& rec) {
  // Worked on a local copy, which the compiler can keep out of memory: the
  // record's own figures would have to be reread after every store.
  EstimateResults r = rec.results;
  const auto& v = rec.fieldValue;

  // Income totals.
  int32_t earned = 0, taxpayer = 0, spouse = 0;
  for (int i = 0; i < 7; ++i) {
    const int32_t amount = v[kEarnings[i]];
    earned += amount;
    // Without branches, through the flag's masks: the flags vary from
    // client to client.
    const std::string& owner = rec.fieldText[kOwnerFlags[i]];
    const OwnerShare& share =
        kShareOf[owner.size() == 1 ? static_cast<unsigned char>(owner[0]) : 0];
    taxpayer += amount & share.taxpayer;
    spouse += amount & share.spouse;
  }
  r.TotalEarnedIncome = earned >= 99999 ? 99999 : earned;
  r.TaxpayerEarned = taxpayer;
  r.SpouseEarned = spouse;
  int32_t paid = v[EstimatedTaxPaid] + v[GainInterestWithheld] + v[IraWithheld];
  for (int k : kEarningsWithheld) paid += v[k];
  r.TotalTaxPaid = paid;
  r.TotalIncome = earned + v[UnearnedIncome] + v[GainInterestDividends] + v[IraDistributions];

  ComputeEarnedIncomeCredit(rec, r);

  // Child and dependent care credit.
  const std::string& status = rec.fieldText[FilingStatus];
  const FilingStatusRow& row = StatusRow(status);
  const int32_t careDependents = v[CareDependents];
  int32_t care = v[DependentCarePaid];
  if (care > 2400 && careDependents == 1) care = 2400;
  if (care > 4800) care = 4800;
  r.CareExpenses = care;
  if (row.code == 'M' || row.code == 'P')
    r.CareEarnedIncome = taxpayer <= spouse ? taxpayer : spouse;
  else
    r.CareEarnedIncome = taxpayer + spouse;
  r.CareRate = CareRateFor(r.CareEarnedIncome);
  r.CareCredit = RoundHalfEven(static_cast<double>(r.CareRate) * care);
  if (taxpayer == 0 && spouse == 0) r.CareCredit = 0;
  if (careDependents == 0) r.CareCredit = 0;

  // Exemptions, in 16 bits.
  const int16_t count = Low16(row.personalExemptions + v[TotalDependents]);
  const int16_t exemptions = Low16(2350 * count);
  r.ExemptionTotal = Low16(exemptions + 700 * v[Blind65Count]);

  const int32_t totalAllowable = schedule_a::Totals(rec, r.TotalIncome, r.FloorLeft);

  // Deduction: itemized only when it beats the standard deduction.
  r.StandardDeduction = row.standardDeduction;
  r.Deduction = r.StandardDeduction;
  if (totalAllowable > r.Deduction) r.Deduction = totalAllowable;

  r.DeductionPlusExemptions = r.ExemptionTotal + r.Deduction;
  if (r.DeductionPlusExemptions < 0) r.DeductionPlusExemptions = 0;
  r.TaxableIncome = r.TotalIncome - r.DeductionPlusExemptions;
  if (r.TaxableIncome < 0) r.TaxableIncome = 0;

  // Self-employment tax from the business amount alone.
  r.SeBase = RoundHalfEven(v[BusinessIncome] * static_cast<double>(kSeEarningsShare));
  r.SelfEmploymentTax = Floor(r.SeBase * static_cast<double>(kSeFullRate));
  if (r.SeBase > kSeWageBase)
    r.SelfEmploymentTax = Floor(kSeWageBase * static_cast<double>(kSeFullRate) +
                                (r.SeBase - kSeWageBase) * static_cast<double>(kSeMedicareRate));
  if (r.SeBase < kSeMinimum) r.SelfEmploymentTax = 0;

  // Income tax; the care credit beyond it is lost.
  const int32_t tax = ScheduleTax(*row.schedule, r.TaxableIncome);
  r.TotalTaxDue = tax - r.CareCredit;
  if (r.TotalTaxDue < 0) r.TotalTaxDue = 0;

  // Balance: the earned income credit is refundable.
  r.Refund = r.TotalTaxPaid - r.TotalTaxDue - r.SelfEmploymentTax + r.EarnedIncomeCredit;
  r.BalanceDue = r.TotalTaxDue - r.TotalTaxPaid - r.EarnedIncomeCredit + r.SelfEmploymentTax;
  r.NetBalance = r.BalanceDue;
  if (r.Refund < 0) r.Refund = 0;
  if (r.BalanceDue < 0) r.BalanceDue = 0;

  // Withholding on the earning rows plus estimated payments, as a percentage
  // of the capped earned income. The percentage is formed in 32 bits (with
  // wrap-around rather than overflow); the quotient of two such integers is
  // correctly rounded to binary32 through double, since a double quotient
  // can never land on a binary32 rounding midpoint that the exact one misses.
  if (r.TotalEarnedIncome > 0) {
    const uint32_t withheld =
        static_cast<uint32_t>(r.TotalTaxPaid - v[GainInterestWithheld] - v[IraWithheld]);
    const int32_t percent = static_cast<int32_t>(withheld * 100u);
    r.WithholdingRate = static_cast<float>(static_cast<double>(percent) / r.TotalEarnedIncome);
  } else {
    r.WithholdingRate = 0.0f;
  }
  if (r.WithholdingRate > 9999.0f) r.WithholdingRate = 9999.0f;

  rec.results = r;
  // Eight characters fit the string's own buffer: no allocation.
  const bool known = status.size() == 1 && status[0] == row.code;
  const std::string_view label = known ? LabelOf(row) : std::string_view{};
  if (!SameLabel(rec.statusText, label)) rec.statusText.assign(label);
}

}  // namespace est
