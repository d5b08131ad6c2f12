// The rows of `est1040 estimate`: the header read into the input columns,
// then each client row read (from its shape when it is plain: the ends of
// its values found first, then each value converted once; else value by
// value), estimated from a fresh record and written as one result row into
// a buffer. No I/O: the tool hands in spans of its input and writes out what
// comes back, in order, so that pieces can be estimated on several threads.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "record/client_record.h"

namespace est {

// The longest record read (its line end included): far more than any
// client's row needs. A longer one is skipped with a message.
inline constexpr size_t kRecordBound = size_t{1} << 16;

enum class InputKind { kCaseId, kText, kStatus, kOwner, kYesNo, kNumber };

// How the values of a column are read.
struct ValueRule {
  int field = 0;  // 0 for CaseId
  InputKind kind = InputKind::kText;
  int32_t lo = 0, hi = 0;           // numbers
  char startCode = 0;               // codes: the start value
  uint32_t codes = 0;               // codes: the letters allowed, bit 0 for A
  const char* rangeText = nullptr;  // why a value is refused
};

struct InputColumn : ValueRule {
  std::string name;
};

// What the header says.
struct RowLayout {
  std::vector<InputColumn> columns;
  bool hasCaseId = false;
};

// A problem with the input, at a line counted from 0 at the start of the
// span that was read.
struct RowMessage {
  long line;
  std::string text;
};

// A growing byte buffer whose room is not cleared before it is written.
class OutBuffer {
 public:
  char* Reserve(size_t n) {
    if (cap_ - size_ < n) Grow(n);
    return data_.get() + size_;
  }
  void CommitTo(char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void Append(std::string_view text);
  std::string_view view() const { return {data_.get(), size_}; }
  void clear() { size_ = 0; }

 private:
  void Grow(size_t n);
  std::unique_ptr<char[]> data_;
  size_t size_ = 0, cap_ = 0;
};

// Where the reading of a span stopped: the bytes taken, the line ends in
// them, and whether it stopped inside a record being skipped.
struct SpanEnd {
  size_t consumed = 0;
  long lines = 0;
  bool skipping = false;
  bool skipQuoted = false;
};

struct SpanResult {
  SpanEnd end;
  bool badRows = false;
  std::vector<RowMessage> messages;
  OutBuffer out;
};

// The header: the first record after any empty lines (and a byte order mark,
// when `streamStart`). kNeedMore when `data` ends before the header does and
// more input follows.
enum class HeaderResult { kRead, kNoHeader, kNeedMore, kRefused };
HeaderResult ReadHeader(std::string_view data, bool inputEnded, RowLayout& layout, SpanEnd& end,
                        std::vector<RowMessage>& messages);

// The result header line, CaseId first when the input has it.
std::string ResultHeaderLine(const RowLayout& layout);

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
class RowEstimator {
 public:
  explicit RowEstimator(const RowLayout& layout, const ClientRowHandler* onRow = nullptr);
  ~RowEstimator();

  // Reads the records of `data`, which starts at a record start (or inside a
  // record being skipped, as `start` says), and stops before a record that
  // does not end inside it unless `inputEnded`. Result rows go to
  // `result.out`, problems to `result.messages` (both emptied first).
  // `firstLine`: the line ends before `data`, for the rows given to onRow.
  void Run(std::string_view data, bool inputEnded, const SpanEnd& start, SpanResult& result,
           long firstLine = 0);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace est
