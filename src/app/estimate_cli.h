// `est1040 estimate [FILE]`: one estimate per CSV row of client inputs,
// written as one CSV row of results; the stream form is what the tests drive.
#pragma once
#include <istream>
#include <ostream>

namespace est {

// Reads the client rows from `in`, writes the result rows to `out` and the
// messages about bad input to `err`. Returns the exit status: 0, 1 when rows
// were skipped, 2 when the header is wrong (before any output).
int RunEstimateStream(std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace est
