// The printed estimate: the preparer's three lines from "custom.msg" and the
// 58 lines of the page, written to a printer channel.
#pragma once
#include <array>
#include <string>

#include "platform/env.h"
#include "record/client_record.h"
#include "textout/textout.h"

namespace est {

inline constexpr const char* kCustomMessageFile = "custom.msg";

using PreparerLines = std::array<std::string, 3>;

// The first three lines of "custom.msg", each whole without its line end,
// from the current folder, or else the user's or the system's settings
// folder (platform/config_files.h). Throws RuntimeError 53 when no folder
// has it (naming the folders), another file error of the file found, and 62
// when it ends before its third line.
PreparerLines ReadPreparerLines(Env& env);
// The same from an open source; `name` is what the error says is short.
PreparerLines ReadPreparerLines(LineSource& source, const std::string& name);

// "Using ITEMIZED" when the total allowable itemized deduction is at least
// the standard deduction, else "Using STANDARD ".
std::string_view DeductionNote(const ClientRecord& rec);

// The whole page, ended by the form feed line.
void WriteEstimateReport(const ClientRecord& rec, const PreparerLines& preparer,
                         OutputChannel& out);

}  // namespace est
