// The names file (save, read), the names menu with its exports, report and
// labels, and the printed estimate.
#pragma once

#include <string>

#include "platform/console.h"
#include "platform/env.h"
#include "record/client_record.h"
#include "textout/textout.h"

namespace est {

// The names file's line of the client (CR LF ended), saved on `date`.
std::string NamesLine(const ClientRecord& rec, const Date& date);
// Appends the client's line to "taxnames.dat" alone.
void SaveNameRecord(Env& env, const ClientRecord& rec);
// F10: the client's line to "taxnames.dat" and its row to "taxclients.csv"
// (the header first in a new file), both or neither; `save` counts the
// saves of this run, from 1, for the row's CaseId. Shows nothing; throws
// RuntimeError when either file fails (70 when either is locked by another
// copy, 75 when the clients file begins with other columns), with nothing
// written.
void SaveClient(Env& env, const ClientRecord& rec, unsigned save);
// F8: the names menu on display page 1; page 0 is shown again on return.
void ExportMenu(Console& console, Env& env, const OutputChannel::StepFaultHandler& onPrinterFault);
// F7: the printed estimate of the current client. Writes nothing on the screen.
void PrintEstimateReport(Env& env, const ClientRecord& rec,
                         const OutputChannel::StepFaultHandler& onPrinterFault);

}  // namespace est
