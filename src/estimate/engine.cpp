// Placeholder engine: only the filing status label, until the arithmetic lands.
#include "estimate/estimate.h"

namespace est {

void ComputeEstimate(ClientRecord& rec) {
  rec.statusText = std::string(StatusLabel(rec.fieldText[field::FilingStatus]));
}
void ApplyScheduleALine(ClientRecord&, int) {}
void ComputeScheduleA(ClientRecord&) {}
void ShowEstimate(TextScreen& screen, const ClientRecord&) { screen.SetColor(7, 0); }

}  // namespace est
