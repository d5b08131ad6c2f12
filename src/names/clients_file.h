// The clients file "taxclients.csv": every input of each saved client as one
// CSV row under the estimate tool's column names, so that a client can be
// opened again, re-estimated or printed in batch. F10 appends to it after the
// names record; nothing here changes the names file.
#pragma once
#include <string>
#include <string_view>

#include "platform/env.h"
#include "record/client_record.h"

namespace est {

inline constexpr const char* kClientsFileName = "taxclients.csv";

// The header row: "CaseId" and the names of fields 1 to 51, CR LF ended.
std::string_view ClientsHeader();
// The save's local date and time, "YYYY-MM-DD HH:MM:SS".
std::string CaseIdText(const DateTime& t);
// One text as a CSV value: quoted (quotes doubled) when it holds a comma, a
// quote or a line end, or begins or ends with a blank; as it is otherwise.
void AppendCsvText(std::string& row, std::string_view text);
// The client's row, CR LF ended: the identity texts as remembered (as the
// names file keeps them), the codes as held, and the numbers in force (an
// amount typed as 0 over another keeps the other, and so does the row).
std::string ClientsRow(const ClientRecord& rec, std::string_view caseId);
// Appends the row to "taxclients.csv" in one write, the header first when
// the file is new or empty. Shows nothing; throws RuntimeError on failure,
// and when the file begins with another header (nothing is written then).
void SaveClientRecord(Env& env, const ClientRecord& rec);

}  // namespace est
