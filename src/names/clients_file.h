// The clients file "taxclients.csv": every input of each saved client as one
// CSV row under the estimate tool's column names, so that a client can be
// opened again, re-estimated or printed in batch. F10 appends to it after the
// names record; nothing here changes the names file.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/plain_text.h"
#include "record/client_record.h"

namespace est {

inline constexpr const char* kClientsFileName = "taxclients.csv";

// The header row: "CaseId" and the names of fields 1 to 51, CR LF ended.
std::string_view ClientsHeader();
// The save's local date and time, "YYYY-MM-DD HH:MM:SS".
std::string CaseIdText(const DateTime& t);
// The same, then the number of the copy of the program that saved and the
// count of its saves, "1994-02-14 09:30:00 4711-1": no two saves share a
// CaseId, from one copy or from several at once, and sorting by it sorts by
// the time of the save.
std::string CaseIdText(const DateTime& t, long process, unsigned save);
// The bytes that end or disturb a plain CSV value: separator, line ends,
// quote. A value that holds one is quoted.
inline constexpr auto kCsvSpecial = [] {
  std::array<bool, 256> special{};
  special[','] = special['\n'] = special['\r'] = special['"'] = true;
  return special;
}();
inline bool CsvSpecial(char c) { return kCsvSpecial[static_cast<unsigned char>(c)]; }

// One text as a CSV value: quoted (quotes doubled) when it holds a comma, a
// quote or a line end, or begins or ends with a blank; as it is otherwise.
void AppendCsvText(std::string& row, std::string_view text);

// An identity text as the clients file keeps it, for a spreadsheet: the two
// code page 437 characters the fields take (173 and 168, the inverted
// exclamation and question marks) as UTF-8, and a text that a spreadsheet
// would take for a formula (beginning with =, +, -, @ or ') behind one
// leading '.
std::string StoredText(std::string_view text);
// The text of the form back from a stored one: the ' of the formula guard
// dropped, the UTF-8 forms of the two characters as their codes. Rows of
// older files, with those codes as raw bytes and without the guard, read as
// they were written.
std::string FormText(std::string_view stored);

// The client's row, CR LF ended: the identity texts as remembered (as the
// names file keeps them) in their stored form, the codes as held, and the
// numbers in force (an amount typed as 0 over another keeps the other, and
// so does the row). No value holds a line end (the fields take none), so a
// line end always ends a row.
std::string ClientsRow(const ClientRecord& rec, std::string_view caseId);

}  // namespace est
