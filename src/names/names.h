// The names file (save, read), the names menu with its exports, report and
// labels, and the printed estimate.
#pragma once

#include "platform/console.h"
#include "platform/env.h"
#include "record/client_record.h"
#include "textout/textout.h"

namespace est {

// F10: appends the current client to "taxnames.dat". Shows nothing.
void SaveNameRecord(Env& env, const ClientRecord& rec);
// F8: the names menu on display page 1; page 0 is shown again on return.
void ExportMenu(Console& console, Env& env, const OutputChannel::StepFaultHandler& onPrinterFault);
// F7: the printed estimate of the current client. Writes nothing on the screen.
void PrintEstimateReport(Env& env, const ClientRecord& rec,
                         const OutputChannel::StepFaultHandler& onPrinterFault);

}  // namespace est
