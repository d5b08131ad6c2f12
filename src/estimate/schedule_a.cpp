// Schedule A: the allowable amount of each itemized line after the medical
// (7.5%), casualty (10%) and miscellaneous (2%) floors, and the totals.
#include "estimate/estimate.h"
#include "estimate/schedule_a_rules.h"

namespace est {

void ApplyScheduleALine(ClientRecord& rec, int line, const TaxLaw& law) {
  if (line < 1 || line > 11) return;
  schedule_a::LineRule(rec, law.scheduleA, field::kFirstScheduleA - 1 + line,
                       rec.results.TotalIncome, rec.results.FloorLeft);
}

void ComputeScheduleA(ClientRecord& rec, const TaxLaw& law) {
  schedule_a::Totals(rec, law.scheduleA, rec.results.TotalIncome, rec.results.FloorLeft);
}

void TakeScheduleALine(ClientRecord& rec, int line, const TaxLaw& law) {
  if (line >= 1 && line <= 11) {
    // A blank or zero line keeps its claim; F6 is the way to clear it.
    TakeNumberFromText(rec, field::kFirstScheduleA - 1 + line);
    ApplyScheduleALine(rec, line, law);
  }
  ComputeScheduleA(rec, law);
}

}  // namespace est
