// The clients file read back for `open` and `print`, line by line: the
// program never writes a line end inside a value of it, so a line end always
// ends a row there, a broken line is one bad row and the row after it is
// whole. Each row is read with the estimate tool's header, checks and
// messages, and its identity texts are handed on in the form's own bytes.
#pragma once
#include <memory>
#include <string>

#include "platform/env.h"
#include "rows/row_estimator.h"

namespace est {

// Gives each good row of `in` to `onRow` with its identity texts as the form
// holds them (the formula guard's ' dropped, the UTF-8 forms of the two code
// page 437 characters as their codes). A bad row is named on standard error
// as "NAME:LINE: why" and passed over. 0 every row good (or no header: no
// rows); 1 some rows were bad, or a read failed (said); 2 a header that is
// refused (said, and nothing given to onRow).
int ReadClientsFile(std::unique_ptr<InputStream> in, const std::string& name, Env& env,
                    const ClientRowHandler& onRow);

}  // namespace est
