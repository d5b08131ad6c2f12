// The general reader of `est1040 estimate` rows, which defines what a row
// means: the CSV syntax, the header matched to the form's input fields, and
// each value read by its column's rule (the limits of the form field table)
// into a client record. The fast reader must agree with it on every row it
// takes; with the fast reader off, this reads every row.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fast/config.h"
#include "record/client_record.h"
#include "rows/row_layout.h"

namespace est {

// A problem with the input, at a line counted from 0 at the start of the
// span that was read.
struct RowMessage {
  long line;
  std::string text;
};

// Where the reading of a span stopped: the bytes taken, the line ends in
// them, and whether it stopped inside a record being skipped.
struct SpanEnd {
  size_t consumed = 0;
  long lines = 0;
  bool skipping = false;
  bool skipQuoted = false;
};

// The header name of a column: CaseId, or an input field's name (its
// record member name), in any letter case, blanks around it ignored.
// False for any other name.
bool FindInputColumn(std::string_view name, InputColumn& col);

// The column name nearest to an unknown one, by the fewest edits letter
// case aside; "" when none is near.
std::string_view NearestColumnName(std::string_view name);

// Every input column, one a line within 80 columns: its name, the values
// it takes ("0..99999", "T S", "text") and what it holds.
std::string InputColumnList();

// The amount that a number column's text stands for (its quotes already
// undone), as a spreadsheet writes it: blanks around it; an optional "-",
// then an optional "$"; digits, leading zeros allowed, or grouped by
// thousands with commas ("1,234,567"); and a cents part that is zero
// (".00"). An empty or blank text is 0. A value past 32 bits is held at
// the nearest limit (out of every range). nullptr, or why the text is not
// an amount ("whole dollars only" for cents that are not zero). The range
// is checked apart, by the column's rule.
const char* TextToAmount(std::string_view text, int32_t& amount);

// The header: the first record after any empty lines (and a byte order mark
// before them). kNeedMore when `data` ends before the header does and
// more input follows.
enum class HeaderResult { kRead, kNoHeader, kNeedMore, kRefused };
HeaderResult ReadHeader(std::string_view data, bool inputEnded, RowLayout& layout, SpanEnd& end,
                        std::vector<RowMessage>& messages);

// Whether the fast reader takes rows in this build: without the SIMD kernels
// of fast/ it costs more than it saves, and the general reader reads all.
inline constexpr bool kFastReaderTakesRows = EST_FAST_SSE2 != 0;

struct RowReaderOptions {
  // Keep each text column's value (and CaseId) as written, for text();
  // such rows are read by the general reader alone.
  bool keepTexts = false;
  // Let the fast reader take the rows it can; off, the general reader reads
  // every row (the tests compare the two).
  bool fastReader = true;
};

// Estimates a row's record in place, as the form would from a fresh record
// with the row's values typed in: the one way from a row's inputs to them.
void EstimateRowInputs(ClientRecord& rec);

// Reads the rows of a span one at a time into its own record. One per
// thread.
class RowReader {
 public:
  RowReader(const RowLayout& layout, const RowReaderOptions& options = {});
  ~RowReader();

  // Begins `data`, which starts at a record start (or inside a record being
  // skipped, as `start` says); `inputEnded` when no byte follows it. The
  // bytes must stay in place until the span is done.
  void Start(std::string_view data, bool inputEnded, const SpanEnd& start);

  // Reads on to the next good row: true with its values in record() and
  // row(); false when no whole record is left in the span (a record that
  // does not end inside it stays unread unless the input has ended), and
  // end() tells where reading stopped. Each bad row on the way is skipped,
  // its reasons added to `messages`.
  bool Next(std::vector<RowMessage>& messages);

  // A new client's record with the row's values in its input fields; the
  // fields without a column keep their start values. The caller may
  // estimate it in place: the next row stores every value of its columns.
  ClientRecord& record();
  const InputRow& row() const;
  // With keepTexts: the value of text column `column` (or CaseId) as written.
  std::string_view text(size_t column) const;
  SpanEnd end() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace est
