// A saved client put back on the form as if the operator had keyed it: each
// field of the main form visited in order and typed through the field
// editor itself (a value a new client would have is passed with Enter), the
// filing status and counters stepped into place, the Schedule A lines typed
// on their page, and the form's refresh run over every field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "record/client_record.h"
#include "screens/opened_client.h"
#include "tools/estimate_rows.h"

namespace est {

// Fills `rec` from `row`, and `leftovers` (when given) with what the editor
// left on the form. Returns "" or what keeps a text from being typed
// ("column ClientSsn: ..."): more characters than the field takes, or a
// character it refuses. The texts may be held as the form holds them (the
// template's punctuation in place) or as typed ("5551234567").
std::string FillAsKeyed(const ClientRow& row, ClientRecord& rec,
                        std::vector<EditorLeftover>* leftovers = nullptr);
// The same checks of the texts alone, without filling anything.
std::string CheckIdentityTexts(const ClientRow& row);

}  // namespace est
