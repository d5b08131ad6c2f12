// A saved client put back on the form as if the operator had keyed it: each
// field of the main form visited in order and typed through the field
// editor itself (a value a new client would have is passed with Enter), the
// filing status and counters stepped into place, the Schedule A lines typed
// on their page, and the form's refresh run over every field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/estimate_rows.h"
#include "record/client_record.h"

namespace est {

// What the editor leaves drawn where a field ends up empty: an identity
// field passed without typing keeps its text empty, so the bare template
// the editor drew stays on the form until the form is drawn again.
struct EditorLeftover {
  int row = 0, col = 0;
  std::string text;
  uint8_t attr = 0;
};

// Fills `rec` from `row`, and `leftovers` (when given) with what the editor
// left on the form. Returns "" or what keeps a text from being typed
// ("column ClientSsn: ..."): more characters than the field takes, or a
// character it refuses. The texts may be held as the form holds them (the
// template's punctuation in place) or as typed ("5551234567").
std::string FillAsKeyed(const ClientRow& row, ClientRecord& rec,
                        std::vector<EditorLeftover>* leftovers = nullptr);
// A saved client as `open` puts it on the form.
struct OpenedClient {
  ClientRecord rec;
  std::vector<EditorLeftover> leftovers;
};

// The same checks of the texts alone, without filling anything.
std::string CheckIdentityTexts(const ClientRow& row);

}  // namespace est
