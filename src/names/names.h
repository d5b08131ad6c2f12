// The names file (save, read), the names menu with its exports, report and
// labels, and the printed estimate.
#pragma once

#include "platform/platform.h"
#include "record/client_record.h"
#include "textout/textout.h"

namespace est {

// F10: appends the current client to "taxnames.dat". Shows nothing.
void SaveNameRecord(Platform& p, const ClientRecord& rec);
// F8: the names menu on display page 1; page 0 is shown again on return.
void ExportMenu(Platform& p, const OutputChannel::StepFaultHandler& onPrinterFault);
// F7: the printed estimate of the current client. Writes nothing on the screen.
void PrintEstimateReport(Platform& p, const ClientRecord& rec,
                         const OutputChannel::StepFaultHandler& onPrinterFault);

}  // namespace est
