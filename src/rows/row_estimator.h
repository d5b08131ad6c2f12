// The rows of `est1040 estimate`: each client row read (rows/row_reader.h),
// estimated from a fresh record and written as one result row into a buffer
// (rows/result_writer.h). No I/O: the tool hands in spans of its input and
// writes out what comes back, in order, so that pieces can be estimated on
// several threads.
#pragma once
#include <memory>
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
  std::vector<RowMessage> messages;
  OutBuffer out;
};

// Estimates client rows; one per thread (it holds the record being filled).
// `fastReader` off: every row is read by the general reader. With
// `research` active, each row's results are those of its marginal rates or
// sweep (rows/research_rows.h).
class RowEstimator {
 public:
  explicit RowEstimator(const RowLayout& layout, bool fastReader = true,
                        const ResearchOptions* research = nullptr);
  ~RowEstimator();

  // The rows of the research options, or nullptr without them.
  ResearchRows* research() { return research_.get(); }

  // Reads the records of `data`, which starts at a record start (or inside a
  // record being skipped, as `start` says), and stops before a record that
  // does not end inside it unless `inputEnded`. Result rows go to
  // `result.out`, problems to `result.messages` (both emptied first).
  void Run(std::string_view data, bool inputEnded, const SpanEnd& start, SpanResult& result);

 private:
  RowReader reader_;
  ResultWriter writer_;
  std::unique_ptr<ResearchRows> research_;
};

}  // namespace est
