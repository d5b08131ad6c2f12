// The estimate engine: every result of a pass computed from the client record
// without I/O, the Schedule A line rule and totals, and the one routine that
// shows the result area of the main form.
#pragma once

#include "estimate/tax_law.h"
#include "platform/text_screen.h"
#include "record/client_record.h"

namespace est {

// The whole pass: totals, earned income credit, care credit, exemptions,
// Schedule A, deduction and statusText, taxable income, self-employment tax,
// income tax, balance and withholding rate, by the law given. Pure: writes
// only the record.
void ComputeEstimate(ClientRecord& rec, const TaxLaw& law = kTaxLaw1993);

// The line rule for Schedule A line 1..11 (field 40 + line): sets
// allowable[40 + line] from the claim; line 9 also sets FloorLeft.
void ApplyScheduleALine(ClientRecord& rec, int line, const TaxLaw& law = kTaxLaw1993);
// Recomputes the four lines with floors, the claimed total (fieldValue[52])
// and the total allowable deduction (allowable[52]).
void ComputeScheduleA(ClientRecord& rec, const TaxLaw& law = kTaxLaw1993);
// What the Schedule A page does to the record when line 1..11 is left: the
// claim taken from its text, the line rule, then the totals (12, past the
// last line, the totals alone).
void TakeScheduleALine(ClientRecord& rec, int line, const TaxLaw& law = kTaxLaw1993);

// Writes the result area of the main form in the prescribed order, positions,
// pictures and colours, and leaves in effect the colours the next field is
// drawn in (7 on 0, or 0 on 7 after the income-limited "WARNING!").
void ShowEstimate(TextScreen& screen, const ClientRecord& rec);

}  // namespace est
