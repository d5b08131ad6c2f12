// The estimate pass: income totals, earned income credit, care credit,
// exemptions, the deduction, taxable income, self-employment tax, income tax,
// balance and withholding rate, computed from the record without I/O.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "estimate/estimate.h"
#include "estimate/rounding.h"
#include "estimate/schedule_a_rules.h"

namespace est {

namespace {

using namespace field;

// --- Earned income credit -------------------------------------------------

int16_t EicPartAmount(const EicPartLaw& part, const EicLaw& eic, int16_t base) {
  if (base < eic.plateauStart) return Low16(Floor(base * static_cast<double>(part.rise)));
  if (base < eic.fallStart) return Low16(part.plateau);
  int16_t over = Low16(base - eic.fallStart);
  return Low16(Floor(part.fallFrom - over * static_cast<double>(part.fall)));
}

void ComputeEarnedIncomeCredit(const ClientRecord& rec, const EicLaw& eic, EstimateResults& r) {
  const int32_t children = rec.fieldValue[EicChildren];
  if (r.TotalEarnedIncome <= 0 || r.TotalEarnedIncome > eic.incomeLimit || r.TotalIncome <= 0 ||
      r.TotalIncome > eic.incomeLimit || children < 1 || children > eic.maxChildren) {
    // The part values stay as the last qualifying pass left them.
    r.EarnedIncomeCredit = 0;
    return;
  }
  const int32_t base =
      r.TotalIncome < eic.fallStart
          ? r.TotalEarnedIncome
          : (r.TotalEarnedIncome > r.TotalIncome ? r.TotalEarnedIncome : r.TotalIncome);
  r.EicBase = Low16(base);
  r.EicBasic =
      EicPartAmount(children == 1 ? eic.basicOneChild : eic.basicTwoChildren, eic, r.EicBase);
  r.EicYoungChild = 0;
  const std::string& born = rec.fieldText[ChildBorn1993];
  if (born.size() == 1 && born[0] == 'Y')
    r.EicYoungChild = EicPartAmount(eic.youngChild, eic, r.EicBase);
  r.EicHealth = 0;
  const int32_t premiums = rec.fieldValue[ChildHealthInsurance];
  if (premiums <= 0) {
    r.EarnedIncomeCredit = Low16(r.EicBasic + r.EicYoungChild);
    return;
  }
  r.EicHealth = EicPartAmount(eic.health, eic, r.EicBase);
  if (r.EicHealth > premiums) r.EicHealth = Low16(premiums);
  r.EarnedIncomeCredit = Low16(r.EicBasic + r.EicYoungChild + r.EicHealth);
}

// --- Filing status and rate schedules ---------------------------------------

// The code is always one of the law's; anything else is read as the first
// (single) so that the pass still yields an estimate. Looked up by where
// the code stands in this year's table, checked, and only when that fails
// (a code of no status, or a law that orders them otherwise) by a search.
const FilingStatusLaw& StatusRow(const TaxLaw& law, const std::string& code) {
  static constexpr auto kIndex = [] {
    std::array<uint8_t, 256> index{};
    for (uint8_t i = 0; i < kFilingStatuses; ++i)
      index[static_cast<unsigned char>(kTaxLaw1993.statuses[i].code)] = i;
    return index;
  }();
  const char c = code.size() == 1 ? code[0] : '\0';
  const FilingStatusLaw& likely = law.statuses[kIndex[static_cast<unsigned char>(c)]];
  if (likely.code == c) return likely;
  for (const FilingStatusLaw& row : law.statuses)
    if (row.code == c) return row;
  return law.statuses[0];
}

// The record's label of every code byte, looked up once.
std::string_view LabelOf(char code) {
  static const auto kLabels = [] {
    std::array<std::string_view, 256> labels;
    for (size_t i = 0; i < labels.size(); ++i) {
      const char c = static_cast<char>(i);
      labels[i] = StatusLabel(std::string_view(&c, 1));
    }
    return labels;
  }();
  return kLabels[static_cast<unsigned char>(code)];
}

// A label is eight characters, or none: compared as one word, not by a call
// into the library.
bool SameLabel(const std::string& text, std::string_view label) {
  if (text.size() != label.size()) return false;
  if (label.size() == 8) return std::memcmp(text.data(), label.data(), 8) == 0;
  return text == label;
}

int32_t ScheduleTax(const RateSchedule& schedule, int32_t taxable) {
  int32_t lower = 0;
  for (const TaxBand& band : schedule) {
    if (taxable <= band.upTo)
      return RoundHalfEven((taxable - lower) * static_cast<double>(band.rate) + band.base);
    lower = band.upTo;
  }
  return 0;  // not reached: the top band has no limit
}

// --- Child and dependent care credit ---------------------------------------

float CareRateFor(const CareLaw& care, int32_t careEarned) {
  if (careEarned < care.firstStepFrom) return care.rates[0];
  if (careEarned >= care.lowestRateFrom) return care.rates[kCareRates - 1];
  // Held within the table for a law whose steps overrun it; this year's
  // ends exactly where its lowest rate starts.
  const int32_t step = 1 + (careEarned - care.firstStepFrom) / care.step;
  return care.rates[std::min<size_t>(static_cast<size_t>(step), kCareRates - 1)];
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
static_assert(std::size(kEarnings) == std::size(kOwnerFlags));

}  // namespace

void ComputeEstimate(ClientRecord& rec, const TaxLaw& law) {
  // Worked on a local copy, which the compiler can keep out of memory: the
  // record's own figures would have to be reread after every store.
  EstimateResults r = rec.results;
  const auto& v = rec.fieldValue;

  // Income totals.
  int32_t earned = 0, taxpayer = 0, spouse = 0;
  for (size_t i = 0; i < std::size(kEarnings); ++i) {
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
  r.TotalEarnedIncome = earned >= law.earnedIncomeCap ? law.earnedIncomeCap : earned;
  r.TaxpayerEarned = taxpayer;
  r.SpouseEarned = spouse;
  int32_t paid = v[EstimatedTaxPaid] + v[GainInterestWithheld] + v[IraWithheld];
  for (int k : kEarningsWithheld) paid += v[k];
  r.TotalTaxPaid = paid;
  r.TotalIncome = earned + v[UnearnedIncome] + v[GainInterestDividends] + v[IraDistributions];

  ComputeEarnedIncomeCredit(rec, law.eic, r);

  // Child and dependent care credit.
  const std::string& status = rec.fieldText[FilingStatus];
  const FilingStatusLaw& row = StatusRow(law, status);
  const int32_t careDependents = v[CareDependents];
  int32_t care = v[DependentCarePaid];
  if (care > law.care.oneDependentCap && careDependents == 1) care = law.care.oneDependentCap;
  if (care > law.care.cap) care = law.care.cap;
  r.CareExpenses = care;
  if (row.code == 'M' || row.code == 'P')
    r.CareEarnedIncome = taxpayer <= spouse ? taxpayer : spouse;
  else
    r.CareEarnedIncome = taxpayer + spouse;
  r.CareRate = CareRateFor(law.care, r.CareEarnedIncome);
  r.CareCredit = RoundHalfEven(static_cast<double>(r.CareRate) * care);
  if (taxpayer == 0 && spouse == 0) r.CareCredit = 0;
  if (careDependents == 0) r.CareCredit = 0;

  // Exemptions, in 16 bits.
  const int16_t count = Low16(row.personalExemptions + v[TotalDependents]);
  const int16_t exemptions = Low16(law.exemption * count);
  r.ExemptionTotal = Low16(exemptions + law.blindOr65 * v[Blind65Count]);

  const int32_t totalAllowable = schedule_a::Totals(rec, law.scheduleA, r.TotalIncome, r.FloorLeft);

  // Deduction: itemized only when it beats the standard deduction.
  r.StandardDeduction = row.standardDeduction;
  r.Deduction = r.StandardDeduction;
  if (totalAllowable > r.Deduction) r.Deduction = totalAllowable;

  r.DeductionPlusExemptions = r.ExemptionTotal + r.Deduction;
  if (r.DeductionPlusExemptions < 0) r.DeductionPlusExemptions = 0;
  r.TaxableIncome = r.TotalIncome - r.DeductionPlusExemptions;
  if (r.TaxableIncome < 0) r.TaxableIncome = 0;

  // Self-employment tax from the business amount alone.
  const SelfEmploymentLaw& se = law.selfEmployment;
  r.SeBase = RoundHalfEven(v[BusinessIncome] * static_cast<double>(se.earningsShare));
  r.SelfEmploymentTax = Floor(r.SeBase * static_cast<double>(se.fullRate));
  if (r.SeBase > se.wageBase)
    r.SelfEmploymentTax = Floor(se.wageBase * static_cast<double>(se.fullRate) +
                                (r.SeBase - se.wageBase) * static_cast<double>(se.medicareRate));
  if (r.SeBase < se.minimumBase) r.SelfEmploymentTax = 0;

  // Income tax; the care credit beyond it is lost.
  const int32_t tax = ScheduleTax(law.schedules[row.schedule], r.TaxableIncome);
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
  if (r.WithholdingRate > law.withholdingRateCap) r.WithholdingRate = law.withholdingRateCap;

  rec.results = r;
  // Eight characters fit the string's own buffer: no allocation.
  const bool known = status.size() == 1 && status[0] == row.code;
  const std::string_view label = known ? LabelOf(row.code) : std::string_view{};
  if (!SameLabel(rec.statusText, label)) rec.statusText.assign(label);
}

}  // namespace est
