#include "rows/research_rows.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "rows/ordered_pool.h"

namespace est {

namespace {

// A piece of work, in estimates (a marginal point is three): handing a piece
// to a thread costs about what a few hundred estimates do, so a piece of
// 256 points left the threads waiting on the hand-overs. The ring holds two
// pieces a thread, each up to about 600 KiB of rows, whatever the sweep. One
// job hands its rows to the sink after a piece once a fair amount is made.
constexpr int64_t kEstimatesAPiece = 4096;
constexpr size_t kHandOverBytes = size_t{1} << 18;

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

// The rows of a sweep made on the batch's pool, a piece of work at a time:
// points of one or more input rows, each row's record copied.
struct ResearchRows::Pool {
  struct Part {
    ClientRecord rec;
    std::string caseId;
    InputRow row;
    int64_t first = 0, count = 0;
  };
  // A cache line of its own: a thread updates its piece's buffer at every
  // row, and pieces side by side in the ring on one line made the threads
  // take that line from each other, costing more than the rows themselves.
  struct alignas(64) Piece {
    std::vector<Part> parts;
    size_t used = 0;
    int64_t points = 0;
    OutBuffer out;
  };

  Pool(const ResearchOptions& o, bool withCaseId, unsigned jobs)
      : threads(jobs, [this, &o, withCaseId] {
          auto writer = std::make_shared<ResultWriter>(withCaseId);
          return [this, &o, writer](size_t slot) {
            Piece& piece = ring[slot];
            piece.out.clear();
            for (size_t i = 0; i < piece.used; ++i) {
              Part& part = piece.parts[i];
              part.row.caseId = part.caseId;
              PutPoints(o, *writer, piece.out, part.row, part.rec, part.first, part.count);
            }
          };
        }) {
    ring.resize(threads.slots());  // before any piece is handed out
  }

  // The piece being filled: the next to be handed out, once the one that
  // held its slot is written.
  Piece& Filling(const ResultSink& sink, bool& failed) {
    if (threads.full()) WriteOldest(sink, failed);
    return ring[threads.NextSlot()];
  }
  void WriteOldest(const ResultSink& sink, bool& failed) {
    Piece& piece = ring[threads.TakeOldest()];
    if (!failed && !sink(piece.out.view())) failed = true;
    piece.used = 0;
    piece.points = 0;
  }

  std::vector<Piece> ring;  // before the threads, which work on it
  OrderedPool threads;
};

ResearchRows::ResearchRows(const ResearchOptions& options, bool withCaseId)
    : options_(options),
      withCaseId_(withCaseId),
      writer_(withCaseId),
      piecePoints_(kEstimatesAPiece / (options.marginalField != 0 ? 3 : 1)) {}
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
    for (int64_t first = 0; first < points && !failed_; first += piecePoints_) {
      PutPoints(options_, writer_, out, row, rec, first, std::min(piecePoints_, points - first));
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
    part.count = std::min(piecePoints_ - piece.points, points - first);
    piece.points += part.count;
    first += part.count;
    if (piece.points == piecePoints_) pool_->threads.HandOut();
  }
}

void ResearchRows::Finish() {
  if (!pool_) return;
  if (pool_->ring[pool_->threads.NextSlot()].used > 0) pool_->threads.HandOut();
  while (!pool_->threads.idle()) pool_->WriteOldest(sink_, failed_);
}

}  // namespace est
