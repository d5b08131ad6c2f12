// Placeholder until the names file and reports land.
#include "names/names.h"

namespace est {
void SaveNameRecord(Platform&, const ClientRecord&) {}
void ExportMenu(Platform&, const OutputChannel::StepFaultHandler&) {}
void PrintEstimateReport(Platform&, const ClientRecord&, const OutputChannel::StepFaultHandler&) {}
}  // namespace est
