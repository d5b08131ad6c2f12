// `est1040 estimate [--jobs N] [--marginal COLUMN] [--sweep ...] [FILE]`: one estimate per CSV row
// of client inputs, written as one CSV row of results. The arguments are parsed into the options
// first; the run then takes only the options and the streams.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "rows/research_rows.h"
#include "rows/row_estimator.h"
#include "tools/cli_io.h"

namespace est {

struct EstimateOptions {
  bool help = false;
  bool columns = false;    // list the input columns instead
  std::string file = "-";  // "-" is standard input
  unsigned jobs = 1;       // threads that estimate; 0 for one per usable core
  // The input is read and handed out in pieces of this many bytes (tests
  // make it small, so that pieces cut records everywhere).
  size_t blockBytes = size_t{1} << 18;
  // Off, the general reader reads every row, the fast reader none (the
  // tests compare the two; the output is the same).
  bool fastReader = true;
  // --marginal, --delta and --sweep.
  ResearchOptions research;
};

// Fills `options` from the arguments; "" or what is wrong with them.
std::string ParseEstimateArgs(const std::vector<std::string>& args, EstimateOptions& options);

// Reads the client rows of `options.file`, writes the result rows to
// standard output and the messages about bad input to standard error.
// Returns the exit status: 0, 1 when rows were skipped or the run failed, 2
// when the input cannot be opened or the header is wrong (before any output).
int RunEstimate(const EstimateOptions& options, Env& env);

}  // namespace est
