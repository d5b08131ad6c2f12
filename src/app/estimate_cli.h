// `est1040 estimate [FILE]`: one estimate per CSV row of client inputs,
// written as one CSV row of results. The arguments are parsed into the
// options first; the run then takes only the options and the streams.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli_io.h"
#include "record/client_record.h"

namespace est {

struct EstimateOptions {
  bool help = false;
  std::string file = "-";  // "-" is standard input
};

// Fills `options` from the arguments; "" or what is wrong with them.
std::string ParseEstimateArgs(const std::vector<std::string>& args, EstimateOptions& options);

// Reads the client rows of `options.file`, writes the result rows to
// standard output and the messages about bad input to standard error.
// Returns the exit status: 0, 1 when rows were skipped or the run failed, 2
// when the input cannot be opened or the header is wrong (before any output).
int RunEstimate(const EstimateOptions& options, CliStreams& io);

// One row of client inputs that passed the estimate tool's checks, for the
// tools that open or print saved clients.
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

// Reads the client rows of `in` with the estimate tool's header, checks and
// messages ("NAME:LINE: ..." on standard error for each bad row), and gives
// each good row to `onRow`; writes nothing to standard output. The exit
// status as RunEstimate's.
int ReadClientRows(CliInput& in, const std::string& name, CliStreams& io,
                   const ClientRowHandler& onRow);

}  // namespace est
