// The clients file read back for `open` and `print`, line by line: the
// program never writes a line end inside a value of it, so a line end always
// ends a row there, a broken line is one bad row and the row after it is
// whole. Each row is read with the estimate tool's header, checks and
// messages, and its identity texts are handed on in the form's own bytes.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "record/client_record.h"

namespace est {

// One row of client inputs that passed the estimate tool's checks.
struct ClientRow {
  // A new client's record with the row's codes (fieldText) and numbers
  // (fieldValue) in place; the fields without a column keep start values.
  const ClientRecord& inputs;
  std::array<std::string_view, 6> identity;  // fields 1 to 5, "" without a column
  std::string_view caseId;
  long line;  // where the row begins in the input
};
// Takes a row; returns "" or what is wrong with it ("column NAME: why"), and
// the row is then reported and skipped like one that failed the checks.
using ClientRowHandler = std::function<std::string(const ClientRow&)>;

// Gives each good row of `in` to `onRow` with its identity texts as the form
// holds them (the formula guard's ' dropped, the UTF-8 forms of the two code
// page 437 characters as their codes). A bad row is named on standard error
// as "NAME:LINE: why" and passed over. 0 every row good (or no header: no
// rows); 1 some rows were bad, or a read failed (said); 2 a header that is
// refused (said, and nothing given to onRow).
int ReadClientsFile(std::unique_ptr<InputStream> in, const std::string& name, Env& env,
                    const ClientRowHandler& onRow);

}  // namespace est
