// The tax law as one table: every figure of the law the estimate applies,
// named, with its unit and what it means, and the relations between them
// checked when the program is built. The engine, the Schedule A rules and
// the printed estimate take their figures from here; a rule that changes
// shape from one year to the next stays code in the engine.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "estimate/rounding.h"

namespace est {

// One part of the earned income credit, keyed on EicBase: it rises below
// the plateau start, holds its plateau up to the fall start, then falls.
struct EicPartLaw {
  float rise;        // rate: credit per dollar of EicBase below the plateau start (floored)
  int32_t plateau;   // dollars: the credit from the plateau start up to the fall start
  int32_t fallFrom;  // dollars: the credit the falling range starts from at the fall start
  float fall;        // rate: credit lost per dollar of EicBase above the fall start (floored)
};

struct EicLaw {
  int32_t incomeLimit;          // dollars: earned or total income above it gets no credit
  int32_t plateauStart;         // dollars of EicBase: the first on the plateau
  int32_t fallStart;            // dollars of EicBase: the first of the falling range
  int32_t maxChildren;          // qualifying children: more than this (or none) get no credit
  EicPartLaw basicOneChild;     // the basic credit with one qualifying child
  EicPartLaw basicTwoChildren;  // the basic credit with two
  EicPartLaw youngChild;        // the extra credit for a child born in the year
  EicPartLaw health;            // the extra credit for a child's health insurance
};

// One band of a rate schedule: taxable income above the previous band's
// top, up to and including its own.
struct TaxBand {
  int32_t upTo;  // dollars of taxable income: the band's top, included in it
  double base;   // dollars: the tax on the income below the band
  float rate;    // rate: tax per dollar of taxable income in the band
};
inline constexpr size_t kBandsPerSchedule = 5;
using RateSchedule = std::array<TaxBand, kBandsPerSchedule>;
// No top: the last band of a schedule has no limit.
inline constexpr int32_t kNoLimit = std::numeric_limits<int32_t>::max();

enum ScheduleIndex : uint8_t { kSingleSchedule, kJointSchedule, kSeparateSchedule, kHeadSchedule };

struct FilingStatusLaw {
  char code;                   // the form's filing status code
  int32_t standardDeduction;   // dollars
  int16_t personalExemptions;  // exemptions: the taxpayer, and the spouse of a joint return
  ScheduleIndex schedule;      // the rate schedule the status is taxed by
};
inline constexpr size_t kFilingStatuses = 5;

inline constexpr size_t kCareRates = 11;
struct CareLaw {
  int32_t oneDependentCap;              // dollars: expenses counted at most for one dependent
  int32_t cap;                          // dollars: expenses counted at most for two or more
  int32_t firstStepFrom;                // dollars of care earned income: the top rate below it
  int32_t step;                         // dollars of care earned income: one rate lower per step
  int32_t lowestRateFrom;               // dollars of care earned income: the lowest rate from it
  std::array<float, kCareRates> rates;  // rate: the credit per dollar of expenses, highest first
};

struct SelfEmploymentLaw {
  float earningsShare;  // rate: the share of business income taxed (rounded to dollars)
  float fullRate;       // rate: social security and Medicare, up to the wage base
  float medicareRate;   // rate: Medicare alone, above the wage base
  int32_t wageBase;     // dollars of the taxed share: the full rate's top
  int32_t minimumBase;  // dollars of the taxed share: below it no tax
};

struct ScheduleALaw {
  float medicalFloor;   // rate of total income: medical expenses allowed above it
  float casualtyFloor;  // rate of total income: a casualty or theft loss allowed above it
  float miscFloor;      // rate of total income: the two-percent group allowed above it
};

struct TaxLaw {
  int32_t year;                           // the tax year, which the printed estimate names
  EicLaw eic;                             // the earned income credit
  std::array<RateSchedule, 4> schedules;  // by ScheduleIndex
  // By code; a code that is none of them is taxed as the first (single).
  std::array<FilingStatusLaw, kFilingStatuses> statuses;
  int32_t exemption;  // dollars per exemption (personal and dependents)
  int32_t
      blindOr65;  // dollars per blind or 65+ box, added to the exemptions whatever the deduction
  CareLaw care;   // the child and dependent care credit
  SelfEmploymentLaw selfEmployment;  // the tax on business income
  ScheduleALaw scheduleA;            // the floors of the itemized deductions
  int32_t earnedIncomeCap;           // dollars: total earned income is counted up to this
  float withholdingRateCap;          // percent: the withholding rate shown at most
};

// The figures are exact binary32 and integer literals: each rate is used as
// the binary32 value nearest the printed one, and every product is formed
// in double from it, as the engine does.
inline constexpr TaxLaw kTaxLaw1993 = {
    .year = 1993,
    .eic =
        {
            .incomeLimit = 23050,
            .plateauStart = 7750,
            .fallStart = 12200,
            .maxChildren = 2,
            .basicOneChild = {0.185f, 1434, 1434, 0.1321f},
            // The falling range for two children starts below the plateau.
            .basicTwoChildren = {0.195f, 1511, 1496, 0.1375f},
            .youngChild = {0.05f, 388, 388, 0.0355f},
            .health = {0.06f, 465, 465, 0.0425f},
        },
    .schedules = {{
        {{{22100, 0, 0.15f},
          {53500, 3315, 0.28f},
          {115000, 12107, 0.31f},
          {250000, 31172, 0.36f},
          {kNoLimit, 79772, 0.396f}}},
        {{{36900, 0, 0.15f},
          {89150, 5535, 0.28f},
          {140000, 20165, 0.31f},
          {250000, 35928.5, 0.36f},
          {kNoLimit, 75528.5, 0.396f}}},
        {{{18450, 0, 0.15f},
          {44575, 2767.5, 0.28f},
          {70000, 10082.5, 0.31f},
          {125000, 17964.25, 0.36f},
          {kNoLimit, 37764.25, 0.396f}}},
        {{{29600, 0, 0.15f},
          {76400, 4440, 0.28f},
          {127500, 17544, 0.31f},
          {250000, 33385, 0.36f},
          {kNoLimit, 77485, 0.396f}}},
    }},
    .statuses = {{
        {'S', 3700, 1, kSingleSchedule},
        {'M', 6200, 2, kJointSchedule},
        {'P', 3100, 1, kSeparateSchedule},
        {'H', 5450, 1, kHeadSchedule},
        {'Q', 6200, 1, kJointSchedule},
    }},
    .exemption = 2350,
    .blindOr65 = 700,
    .care =
        {
            .oneDependentCap = 2400,
            .cap = 4800,
            .firstStepFrom = 10000,
            .step = 2000,
            .lowestRateFrom = 28000,
            .rates = {0.30f, 0.29f, 0.28f, 0.27f, 0.26f, 0.25f, 0.24f, 0.23f, 0.22f, 0.21f, 0.20f},
        },
    .selfEmployment =
        {
            .earningsShare = 0.9235f,
            .fullRate = 0.153f,
            .medicareRate = 0.029f,
            .wageBase = 57600,
            .minimumBase = 400,
        },
    .scheduleA =
        {
            .medicalFloor = 0.075f,
            .casualtyFloor = 0.1f,
            .miscFloor = 0.02f,
        },
    .earnedIncomeCap = 99999,
    .withholdingRateCap = 9999.0f,
};

// What must hold between the figures of a law, checked on the law given
// when the class is instantiated, so that a figure mistyped or changed
// alone stops the build at the relation it breaks.
namespace tax_law_checks {

constexpr bool Within(double x, double y, double tolerance) {
  return x - y <= tolerance && y - x <= tolerance;
}

// Each band's base is the tax of the bands below it, to the cent: the
// previous base plus the previous band's width at its rate.
constexpr bool BasesFollowBands(const RateSchedule& s) {
  if (s[0].base != 0) return false;
  int32_t lower = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    const double expected = s[i - 1].base + (s[i - 1].upTo - lower) * double{s[i - 1].rate};
    if (!Within(s[i].base, expected, 0.005)) return false;
    lower = s[i - 1].upTo;
  }
  return true;
}

constexpr bool BandsRise(const RateSchedule& s) {
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i].upTo <= s[i - 1].upTo || s[i].rate <= s[i - 1].rate) return false;
  return s.back().upTo == kNoLimit;
}

// A married person filing separately has the joint bands at half width.
constexpr bool HalfOf(const RateSchedule& half, const RateSchedule& whole) {
  for (size_t i = 0; i + 1 < half.size(); ++i)
    if (half[i].upTo * 2 != whole[i].upTo || half[i].rate != whole[i].rate) return false;
  return true;
}

// The plateau is the rising part at the plateau start rounded to the
// dollar. The engine floors the rising part, so the last dollar below the
// plateau start may credit a dollar less than the plateau (one child:
// floor(7750 x 0.185) is 1433, the plateau 1434), never more.
constexpr bool PlateauMeetsRise(const EicPartLaw& p, int32_t start) {
  const double atStart = start * double{p.rise};
  return Within(p.plateau, atStart, 0.5) && Floor((start - 1) * double{p.rise}) <= p.plateau;
}

// The falling part, floored as the engine floors it, starts no higher than
// the plateau and is not below zero at the income limit, the largest
// EicBase that qualifies.
constexpr bool FallEndsAtLimit(const EicPartLaw& p, const EicLaw& eic) {
  const double atLimit = p.fallFrom - (eic.incomeLimit - eic.fallStart) * double{p.fall};
  return p.fallFrom <= p.plateau && Floor(atLimit) >= 0;
}

constexpr bool CareRatesStepDown(const CareLaw& c) {
  for (size_t i = 1; i < c.rates.size(); ++i)
    if (!Within(c.rates[i - 1] - double{c.rates[i]}, 0.01, 1e-6)) return false;
  return true;
}

constexpr bool CodesDiffer(const std::array<FilingStatusLaw, kFilingStatuses>& s) {
  for (size_t i = 0; i < s.size(); ++i)
    for (size_t j = i + 1; j < s.size(); ++j)
      if (s[i].code == s[j].code) return false;
  return true;
}

template <const TaxLaw& law>
struct Holds {
  static constexpr const RateSchedule& single = law.schedules[kSingleSchedule];
  static constexpr const RateSchedule& joint = law.schedules[kJointSchedule];
  static constexpr const RateSchedule& separate = law.schedules[kSeparateSchedule];
  static constexpr const RateSchedule& head = law.schedules[kHeadSchedule];
  static_assert(BasesFollowBands(single), "single: a band's base is not the tax below it");
  static_assert(BasesFollowBands(joint), "joint: a band's base is not the tax below it");
  static_assert(BasesFollowBands(separate), "separate: a band's base is not the tax below it");
  static_assert(BasesFollowBands(head), "head of household: a band's base is not the tax below it");
  static_assert(BandsRise(single) && BandsRise(joint) && BandsRise(separate) && BandsRise(head),
                "a schedule's bands must rise in top and rate, the last without a top");
  static_assert(HalfOf(separate, joint), "the separate bands must be the joint ones at half width");

  static constexpr const EicLaw& eic = law.eic;
  static_assert(0 < eic.plateauStart && eic.plateauStart < eic.fallStart &&
                    eic.fallStart < eic.incomeLimit,
                "the credit must rise, hold, then fall within the income limit");
  static_assert(PlateauMeetsRise(eic.basicOneChild, eic.plateauStart),
                "one child: the plateau is not the rise at the plateau start");
  static_assert(PlateauMeetsRise(eic.basicTwoChildren, eic.plateauStart),
                "two children: the plateau is not the rise at the plateau start");
  static_assert(PlateauMeetsRise(eic.youngChild, eic.plateauStart),
                "young child: the plateau is not the rise at the plateau start");
  static_assert(PlateauMeetsRise(eic.health, eic.plateauStart),
                "health insurance: the plateau is not the rise at the plateau start");
  static_assert(FallEndsAtLimit(eic.basicOneChild, eic) &&
                    FallEndsAtLimit(eic.basicTwoChildren, eic) &&
                    FallEndsAtLimit(eic.youngChild, eic) && FallEndsAtLimit(eic.health, eic),
                "a part's fall must start at most at its plateau and end at the limit above 0");
  // EicBase and the parts are kept in 16 bits.
  static_assert(eic.incomeLimit <= std::numeric_limits<int16_t>::max(),
                "the credit's base must fit 16 bits");

  static constexpr const CareLaw& care = law.care;
  static_assert(care.cap == 2 * care.oneDependentCap,
                "the care cap for two or more is twice that for one");
  static_assert(care.lowestRateFrom ==
                    care.firstStepFrom + care.step * static_cast<int32_t>(kCareRates - 2),
                "the lowest care rate must start one step after the last of the table");
  static_assert(CareRatesStepDown(care), "the care rates must fall one point a step");

  static constexpr const SelfEmploymentLaw& se = law.selfEmployment;
  // The taxed share leaves out the employer's half of the tax.
  static_assert(Within(se.earningsShare, 1 - se.fullRate / 2.0, 1e-6),
                "the taxed share of business income must be 1 less half the full rate");
  static_assert(se.medicareRate < se.fullRate && se.minimumBase < se.wageBase,
                "self-employment: Medicare is part of the full rate, the minimum below the base");

  static_assert(CodesDiffer(law.statuses), "two filing statuses share a code");
  static constexpr const FilingStatusLaw& byCode(char code) {
    for (const FilingStatusLaw& s : law.statuses)
      if (s.code == code) return s;
    return law.statuses[0];
  }
  static_assert(law.statuses[0].code == 'S', "an unknown code is taxed as single, the first");
  static_assert(byCode('P').standardDeduction * 2 == byCode('M').standardDeduction,
                "the separate standard deduction must be half the joint one");
  static_assert(byCode('Q').standardDeduction == byCode('M').standardDeduction &&
                    byCode('Q').schedule == byCode('M').schedule,
                "a qualifying widow(er) has the joint deduction and schedule");
  // Nine dependents and the taxpayer and spouse, and four boxes, in 16 bits.
  static_assert(law.exemption * 11 + law.blindOr65 * 4 <= std::numeric_limits<int16_t>::max(),
                "the exemptions must fit 16 bits");

  static constexpr const ScheduleALaw& a = law.scheduleA;
  static_assert(0 < a.medicalFloor && a.medicalFloor < 1 && 0 < a.casualtyFloor &&
                    a.casualtyFloor < 1 && 0 < a.miscFloor && a.miscFloor < 1,
                "a Schedule A floor must be a share of total income between 0 and 1");
  static constexpr bool value = true;
};

}  // namespace tax_law_checks

static_assert(tax_law_checks::Holds<kTaxLaw1993>::value);

}  // namespace est
