// The one way from a row's inputs to its estimate, for every batch that
// reads client rows: the estimate tool, its research options, and the
// clients file read back by `open` and `print`.
#pragma once

#include "record/client_record.h"

namespace est {

// Estimates a row's record in place, as the form would from a fresh record
// with the row's values typed in: the Schedule A claims go through the line
// rule, then the estimate pass.
void EstimateRowInputs(ClientRecord& rec);

}  // namespace est
