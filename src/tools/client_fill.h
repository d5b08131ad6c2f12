// A saved client put back into the record as the form holds it once the
// operator has keyed it: every main form field taken in order as the main
// loop takes it, its text made from the row by the field editor's own rules
// (the record's edit operations, with no editor and no screen), the filing
// status and counters as F1 to F4 left them, the Schedule A lines taken as
// their page takes them, and every field taken as the form's restart shows it.
#pragma once
#include <string>

#include "record/client_record.h"
#include "tools/clients_rows.h"

namespace est {

// Fills `rec` from `row`. Returns "" or what keeps a text from its field
// ("column ClientSsn: ..."): more characters than the field takes, or a
// character it refuses. A text may be held as the form holds it (the
// template's punctuation in place), as typed ("5551234567"), or as blanks
// only, which the record itself leaves (25 after F6, 26 after F9) and which
// are kept as they are.
std::string FillAsKeyed(const ClientRow& row, ClientRecord& rec);
// The same checks of the texts alone, without filling anything.
std::string CheckIdentityTexts(const ClientRow& row);

}  // namespace est
