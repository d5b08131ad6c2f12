// A saved client as the command line hands it to the interactive program:
// the record, and what the editor left drawn on the form while it was keyed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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

struct OpenedClient {
  ClientRecord rec;
  std::vector<EditorLeftover> leftovers;
};

}  // namespace est
