// The rows of `est1040 estimate`: each client row read (rows/row_reader.h),
// estimated from a fresh record and written as one result row into a buffer
// (rows/result_writer.h). No I/O: the tool hands in spans of its input and
// writes out what comes back, in order, so that pieces can be estimated on
// several threads.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "record/client_record.h"
#include "rows/result_writer.h"
#include "rows/row_reader.h"

namespace est {

struct ResearchOptions;
class ResearchRows;

struct SpanResult {
  SpanEnd end;
  bool badRows = false;
  long rounded = 0;  // amounts of the good rows whose cents were rounded
  std::vector<RowMessage> messages;
  OutBuffer out;
};

// The result header line, CaseId first when the input has it.
inline std::string ResultHeaderLine(const RowLayout& layout) {
  return ResultWriter(layout.hasCaseId).HeaderLine();
}

// Estimates a row's record in place, as the form would from a fresh record
// with the row's values typed in: the Schedule A claims go through the line
// rule, then the estimate pass.
void EstimateRowInputs(ClientRecord& rec);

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

// Estimates client rows; one per thread (it holds the record being filled).
// With `onRow`, each good row goes to it instead of being estimated.
// `fastReader` off: every row is read by the general reader. With
// `research` active, each row's results are those of its marginal rates or
// sweep (rows/research_rows.h).
class RowEstimator {
 public:
  // `roundCents`: amounts with cents are rounded to the dollar, not refused.
  explicit RowEstimator(const RowLayout& layout, const ClientRowHandler* onRow = nullptr,
                        bool fastReader = true, const ResearchOptions* research = nullptr,
                        bool roundCents = false);
  ~RowEstimator();

  // The rows of the research options, or nullptr without them.
  ResearchRows* research() { return research_.get(); }

  // Reads the records of `data`, which starts at a record start (or inside a
  // record being skipped, as `start` says), and stops before a record that
  // does not end inside it unless `inputEnded`. Result rows go to
  // `result.out`, problems to `result.messages` (both emptied first).
  // `firstLine`: the line ends before `data`, for the rows given to onRow.
  void Run(std::string_view data, bool inputEnded, const SpanEnd& start, SpanResult& result,
           long firstLine = 0);

 private:
  const RowLayout& layout_;
  const ClientRowHandler* onRow_;
  RowReader reader_;
  ResultWriter writer_;
  std::unique_ptr<ResearchRows> research_;
};

}  // namespace est
