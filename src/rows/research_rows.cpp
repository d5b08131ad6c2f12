#include "rows/research_rows.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "rows/row_estimator.h"

namespace est {

namespace {

// Rows made between two hand-overs to the sink, or in one piece of work
// for a thread: enough that a hand-over costs little beside them, few
// enough that what is held stays small whatever the sweep.
constexpr int64_t kPointsAPiece = 256;
constexpr size_t kHandOverBytes = size_t{1} << 18;

// The amount column named `name` (its rule has the column's limits), or
// why it is not one.
std::string FindAmountColumn(std::string_view option, std::string_view name, InputColumn& col) {
  if (FindInputColumn(name, col) && col.kind == InputKind::kNumber && col.field != 0 &&
      FormField(col.field).shown == ShownAs::kAmount)
    return "";
  return "option '--" + std::string(option) + "' takes an amount column (W2Wages1, " +
         "BusinessIncome, OtherEarned...), not '" + std::string(name) + "'";
}

// A whole number, all of `text`.
bool ReadWholeNumber(std::string_view text, int32_t& v) {
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, v);
  return !text.empty() && stop == end && ec == std::errc();
}

std::string Limits(const InputColumn& col) {
  return std::to_string(col.lo) + " to " + std::to_string(col.hi);
}

// The three results whose change the marginal columns give.
struct Marginals {
  int64_t incomeTax, selfEmploymentTax, netBalance;
};
Marginals Take(const EstimateResults& r) {
  return {int64_t{r.TotalTaxDue} - r.EarnedIncomeCredit, r.SelfEmploymentTax, r.NetBalance};
}

// The low end of the window of a rate at `at`: centred, or moved to end
// at the column's limit that a centred window would pass.
int32_t WindowStart(const ResearchOptions& o, int32_t at) {
  if (int64_t{at} + o.delta > o.marginalHi) return o.marginalHi - 2 * o.delta;
  if (int64_t{at} - o.delta < o.marginalLo) return o.marginalLo;
  return at - o.delta;
}

// The rows of points [first, first + count) of one input row: each point's
// value put in the swept column, the record estimated (twice for a marginal
// rate) and its row written. The record's inputs are as they came after.
void PutPoints(const ResearchOptions& o, ResultWriter& writer, OutBuffer& out, const InputRow& row,
               ClientRecord& rec, int64_t first, int64_t count) {
  const int32_t kept = rec.fieldValue[o.sweepField];
  char lead[16];
  std::string_view leadText;
  char tail[3 * 24];
  std::string_view tailText;
  for (int64_t i = first; i < first + count; ++i) {
    if (o.sweepField != 0) {
      const auto v = static_cast<int32_t>(o.from + i * o.step);
      rec.fieldValue[o.sweepField] = v;
      char* p = std::to_chars(lead, lead + sizeof lead, v).ptr;
      *p++ = ',';
      leadText = std::string_view(lead, static_cast<size_t>(p - lead));
    }
    if (o.marginalField != 0) {
      int32_t& amount = rec.fieldValue[o.marginalField];
      const int32_t at = amount;
      const int32_t low = WindowStart(o, at);
      amount = low + 2 * o.delta;
      EstimateRowInputs(rec);
      const Marginals high = Take(rec.results);
      amount = low;
      EstimateRowInputs(rec);
      const Marginals lowEnd = Take(rec.results);
      amount = at;
      EstimateRowInputs(rec);
      const int32_t width = 2 * o.delta;
      char* p = PutMarginalRate(tail, high.incomeTax - lowEnd.incomeTax, width);
      *p++ = ',';
      p = PutMarginalRate(p, high.selfEmploymentTax - lowEnd.selfEmploymentTax, width);
      *p++ = ',';
      p = PutMarginalRate(p, high.netBalance - lowEnd.netBalance, width);
      tailText = std::string_view(tail, static_cast<size_t>(p - tail));
    } else {
      EstimateRowInputs(rec);
    }
    writer.PutRow(out, row, rec, leadText, tailText);
  }
  rec.fieldValue[o.sweepField] = kept;  // entry 0 when there is no sweep: no field's
}

}  // namespace

std::string ParseMarginalOption(std::string_view column, ResearchOptions& options) {
  if (options.marginalField != 0) return "option '--marginal' is given once";
  InputColumn col;
  std::string why = FindAmountColumn("marginal", column, col);
  if (!why.empty()) return why;
  options.marginalField = col.field;
  options.marginalHi = col.hi;
  options.marginalLo = col.lo;
  return "";
}

std::string ParseDeltaOption(std::string_view value, ResearchOptions& options) {
  if (!ReadWholeNumber(value, options.delta) || options.delta < 1)
    return "option '--delta' takes a whole number of dollars above 0, not '" + std::string(value) +
           "'";
  options.deltaGiven = true;
  return "";
}

std::string ParseSweepOption(std::string_view value, ResearchOptions& options) {
  if (options.sweepField != 0) return "option '--sweep' is given once";
  const std::string form = "option '--sweep' takes COLUMN=FROM:TO:STEP";
  const size_t equals = value.find('=');
  if (equals == std::string_view::npos) return form;
  InputColumn col;
  std::string why = FindAmountColumn("sweep", value.substr(0, equals), col);
  if (!why.empty()) return why;
  std::string_view numbers = value.substr(equals + 1);
  int32_t v[3];
  for (int i = 0; i < 3; ++i) {
    const size_t colon = i < 2 ? numbers.find(':') : numbers.size();
    if (colon == std::string_view::npos || !ReadWholeNumber(numbers.substr(0, colon), v[i]))
      return form + " (whole dollars)";
    numbers = numbers.substr(std::min(colon + 1, numbers.size()));
  }
  const std::string name = col.name;
  if (v[0] < col.lo || v[0] > col.hi || v[1] < col.lo || v[1] > col.hi)
    return "option '--sweep': FROM and TO of " + name + " are within " + Limits(col);
  if (v[0] > v[1])
    return "option '--sweep': FROM must not be above TO, not " + std::to_string(v[0]) + " above " +
           std::to_string(v[1]);
  if (v[2] < 1) return "option '--sweep': STEP must be above 0, not " + std::to_string(v[2]);
  options.sweepField = col.field;
  options.from = v[0];
  options.to = v[1];
  options.step = v[2];
  return "";
}

std::string FinishResearchOptions(ResearchOptions& options) {
  if (options.deltaGiven && options.marginalField == 0) return "option '--delta' needs --marginal";
  if (options.marginalField != 0) {
    // The whole window fits within the column's limits.
    const int64_t most = (int64_t{options.marginalHi} - options.marginalLo) / 2;
    if (options.delta > most)
      return "option '--delta' takes 1 to " + std::to_string(most) + " dollars for " +
             std::string(field::Name(options.marginalField));
  }
  return "";
}

std::string ResearchHeaderLine(const ResearchOptions& options, bool withCaseId) {
  std::string lead;
  if (options.sweepField != 0) lead.append(field::Name(options.sweepField)).push_back(',');
  return ResultWriter(withCaseId)
      .HeaderLine(lead, options.marginalField != 0 ? kMarginalColumns : std::string_view());
}

int RateDecimals(int32_t width) {
  int decimals = 0;
  for (int64_t dollar = 100; dollar < width; dollar *= 10) ++decimals;
  return decimals;
}

char* PutMarginalRate(char* p, int64_t difference, int32_t width) {
  // The exact quotient rounded halves to even, to the decimal at which one
  // dollar of difference shows.
  const int decimals = RateDecimals(width);
  int64_t unit = 1;
  for (int i = 0; i < decimals; ++i) unit *= 10;
  const int64_t scaled = difference * 100 * unit;
  int64_t q = scaled / width;
  int64_t r = scaled % width;
  if (r < 0) r = -r;
  if (2 * r > width || (2 * r == width && q % 2 != 0)) q += scaled < 0 ? -1 : 1;
  if (q < 0) {
    *p++ = '-';
    q = -q;
  }
  p = std::to_chars(p, p + 20, q / unit).ptr;
  if (decimals == 0) return p;
  *p++ = '.';
  for (int64_t d = unit / 10; d > 0; d /= 10) *p++ = static_cast<char>('0' + q / d % 10);
  return p;
}

// Threads that make the rows of a sweep, a piece of work at a time: a few
// hundred points of one or more input rows, each row's record copied. The
// pieces are handed out and written in order from a fixed ring.
struct ResearchRows::Pool {
  struct Part {
    ClientRecord rec;
    std::string caseId;
    InputRow row;
    int64_t first = 0, count = 0;
  };
  struct Piece {
    std::vector<Part> parts;
    size_t used = 0;
    int64_t points = 0;
    OutBuffer out;
    bool done = false;  // guarded by the lock
  };

  Pool(const ResearchOptions& o, bool withCaseId, unsigned jobs) : ring(2 * size_t{jobs} + 2) {
    try {
      for (unsigned i = 0; i < jobs; ++i)
        threads.emplace_back([this, &o, withCaseId] { Work(o, withCaseId); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for; none leaves the work to the caller.
    }
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      quit = true;
    }
    ready.notify_all();
    for (std::thread& t : threads) t.join();
  }

  void Work(const ResearchOptions& o, bool withCaseId) {
    ResultWriter writer(withCaseId);
    for (;;) {
      Piece* piece;
      {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [this] { return quit || !queue.empty(); });
        if (queue.empty()) return;
        piece = queue.front();
        queue.pop_front();
      }
      piece->out.clear();
      for (size_t i = 0; i < piece->used; ++i) {
        Part& part = piece->parts[i];
        part.row.caseId = part.caseId;
        PutPoints(o, writer, piece->out, part.row, part.rec, part.first, part.count);
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        piece->done = true;
      }
      done.notify_all();
    }
  }

  // The piece being filled: the one after the last handed out, once the
  // one that held its place is written.
  Piece& Filling(const ResultSink& sink, bool& failed) {
    if (handed - written == ring.size()) WriteOldest(sink, failed);
    return ring[handed % ring.size()];
  }
  void HandOut() {
    Piece& piece = ring[handed++ % ring.size()];
    {
      std::lock_guard<std::mutex> lock(mutex);
      piece.done = false;
      queue.push_back(&piece);
    }
    ready.notify_one();
  }
  void WriteOldest(const ResultSink& sink, bool& failed) {
    Piece& piece = ring[written++ % ring.size()];
    {
      std::unique_lock<std::mutex> lock(mutex);
      done.wait(lock, [&piece] { return piece.done; });
    }
    if (!failed && !sink(piece.out.view())) failed = true;
    piece.used = 0;
    piece.points = 0;
  }

  std::vector<Piece> ring;
  size_t handed = 0, written = 0;
  std::mutex mutex;
  std::condition_variable ready, done;
  std::deque<Piece*> queue;
  bool quit = false;
  std::vector<std::thread> threads;
};

ResearchRows::ResearchRows(const ResearchOptions& options, bool withCaseId)
    : options_(options), withCaseId_(withCaseId), writer_(withCaseId) {}
ResearchRows::~ResearchRows() = default;

void ResearchRows::Stream(ResultSink sink, unsigned jobs) {
  sink_ = std::move(sink);
  pool_.reset();
  if (jobs > 1) pool_ = std::make_unique<Pool>(options_, withCaseId_, jobs);
  if (pool_ && pool_->threads.empty()) pool_.reset();
}

void ResearchRows::PutRows(OutBuffer& out, const InputRow& row, ClientRecord& rec) {
  const int64_t points = options_.points();
  if (!pool_) {
    for (int64_t first = 0; first < points && !failed_; first += kPointsAPiece) {
      PutPoints(options_, writer_, out, row, rec, first, std::min(kPointsAPiece, points - first));
      if (sink_ && out.view().size() >= kHandOverBytes) {
        failed_ = !sink_(out.view());
        out.clear();
      }
    }
    return;
  }
  for (int64_t first = 0; first < points && !failed_;) {
    Pool::Piece& piece = pool_->Filling(sink_, failed_);
    if (piece.used == piece.parts.size()) piece.parts.emplace_back();
    Pool::Part& part = piece.parts[piece.used++];
    part.rec = rec;
    part.caseId.assign(row.caseId);
    part.row = row;
    part.first = first;
    part.count = std::min(kPointsAPiece - piece.points, points - first);
    piece.points += part.count;
    first += part.count;
    if (piece.points == kPointsAPiece) pool_->HandOut();
  }
}

void ResearchRows::Finish() {
  if (!pool_) return;
  if (pool_->ring[pool_->handed % pool_->ring.size()].used > 0) pool_->HandOut();
  while (pool_->written < pool_->handed) pool_->WriteOldest(sink_, failed_);
}

}  // namespace est
