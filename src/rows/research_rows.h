// `est1040 estimate --marginal COLUMN [--delta N]` and `--sweep
// COLUMN=FROM:TO:STEP`: what research calculators give for a file of
// households, on the one estimate of the batch.
//
// A marginal rate estimates each row a second time with one amount raised
// by N dollars (lowered, where the raise would pass the column's limit) and
// writes the change per dollar, as a percentage with two decimals, of the
// income tax after credits (TotalTaxDue less the earned income credit), of
// the self-employment tax and of the net balance. A sweep writes, for each
// input row, one row for each value of one amount from FROM to TO by STEP,
// the value in a column after CaseId. Both expand each row as it is read:
// the rows of a sweep are written as they are made, never held whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "record/client_record.h"
#include "rows/result_writer.h"
#include "rows/row_reader.h"

namespace est {

struct ResearchOptions {
  // --marginal: the amount raised (0: none), by `delta` whole dollars.
  int marginalField = 0;
  int32_t delta = 100;
  bool deltaGiven = false;
  int32_t marginalLo = 0, marginalHi = 0;  // the column's limits
  // --sweep: the amount given each value from `from` to `to` by `step`
  // (0: none).
  int sweepField = 0;
  int32_t from = 0, to = 0, step = 1;

  bool active() const { return marginalField != 0 || sweepField != 0; }
  // The rows written for each input row.
  int64_t points() const { return sweepField == 0 ? 1 : (int64_t{to} - from) / step + 1; }
};

// The header line of the results with the sweep's and the marginal columns.
std::string ResearchHeaderLine(const ResearchOptions& options, bool withCaseId);

// The marginal columns, in order.
inline constexpr std::string_view kMarginalColumns =
    "MarginalIncomeTax,MarginalSelfEmploymentTax,MarginalNetBalance";

// 100 * difference / delta, rounded to two decimals (halves to even), as
// "-21.06" or "28.00", at `p`; returns the end.
char* PutMarginalRate(char* p, int64_t difference, int32_t delta);

// Where a row's output goes as it is made: false once it cannot be written
// (the rest is then not made).
using ResultSink = std::function<bool(std::string_view)>;

// Writes the result rows of input rows, one input row at a time; one per
// thread. With Stream, the rows go to the sink whenever a fair amount has
// been made, and with jobs they are made on that many threads, in order.
class ResearchRows {
 public:
  ResearchRows(const ResearchOptions& options, bool withCaseId);
  ~ResearchRows();

  // Rows made from here on go to `sink` (`out` is handed to it when it
  // fills, and by Finish); `jobs` above 1 makes them on that many threads.
  void Stream(ResultSink sink, unsigned jobs);

  // The rows of one good input row, from its record (estimated in place; its
  // inputs are left as they came).
  void PutRows(OutBuffer& out, const InputRow& row, ClientRecord& rec);

  // After the last row of a span: every row made is in the output buffer
  // or given to the sink.
  void Finish();

 private:
  struct Pool;
  const ResearchOptions& options_;
  bool withCaseId_;
  ResultWriter writer_;
  ResultSink sink_;
  bool failed_ = false;
  const int64_t piecePoints_;  // the points of a piece of work
  std::unique_ptr<Pool> pool_;
};

}  // namespace est
