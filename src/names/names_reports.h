// The four things the names menu makes of the names file: the plain export
// (zone form), the one-item-per-line export, the names report and the labels
// three across. Each reads records from a reader and writes them to a
// channel, so the menu and the command-line tools share them.
#pragma once

#include "names/names_file.h"
#include "textout/textout.h"

namespace est {

// "No quotes or commas": one line per record in zone form.
void WritePlainExport(NamesReader& names, OutputChannel& out);
// Eight lines per record: the five texts, the two numbers in the plain number
// form, the date.
void WriteLinesExport(NamesReader& names, OutputChannel& out);
// Heading, three lines per record, the form feed line.
void WriteNamesReport(NamesReader& names, OutputChannel& out);
// One empty line, rows of three labels (three printed lines and three empty
// ones), the form feed line. A names file without records gives the empty
// line and the form feed line only.
void WriteLabels(NamesReader& names, OutputChannel& out);

// Ends a job: hands over any unfinished line and closes the sink. A failure
// to close goes to `onFault` like a failed output step (rethrown without one).
void FinishJob(OutputChannel& out, ByteSink& sink, const OutputChannel::StepFaultHandler& onFault);

}  // namespace est
