// The refresh after a field is left: the field's number taken from its text,
// the field shown again in its display form, then a whole estimate pass with
// the result area shown.
#pragma once

#include "platform/text_screen.h"
#include "record/client_record.h"

namespace est {

// `field` is the main loop's current field, 0 to 41; 0 and 41 show nothing
// but still recompute. Leaves the colours of the result display in effect.
void RefreshAmounts(TextScreen& screen, ClientRecord& rec, int field);

// The estimate pass as the main form uses it: compute, then show.
void ComputeAndShowEstimate(TextScreen& screen, ClientRecord& rec);

}  // namespace est
