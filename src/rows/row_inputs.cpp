#include "rows/row_inputs.h"

#include <algorithm>

#include "estimate/estimate.h"

namespace est {

void EstimateRowInputs(ClientRecord& rec) {
  using namespace field;
  // Each claimed line through the line rule, as the Schedule A page takes
  // it; the pass then recomputes the floored lines and the totals. With the
  // results cleared the total income is 0, at which the rule allows each
  // claim as it stands; a line without a column claims 0, and so allows 0.
  rec.results = EstimateResults{};
  std::copy(rec.fieldValue.begin() + kFirstScheduleA, rec.fieldValue.begin() + kLastScheduleA + 1,
            rec.allowable.begin() + kFirstScheduleA);
  ComputeEstimate(rec);
}

}  // namespace est
