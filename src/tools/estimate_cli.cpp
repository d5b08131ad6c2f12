// `est1040 estimate [--jobs N] [FILE]`: reads clients as CSV rows named by
// the form's input fields, estimates each from a fresh record exactly as the
// form would, and writes one CSV row of results per client.
//
// The input is read in pieces cut after a line end. With several jobs, each
// piece is estimated on a worker thread as if it began at a record, and the
// results are written in input order; a piece whose start turns out not to
// be a record start (the line end before it was inside a quoted value, or
// inside a record too long to read) is estimated again, from where its
// predecessor stopped, before it is written. With one job each piece is
// estimated from where the one before it stopped. So the output is the
// same, byte for byte, whatever the number of jobs and the size of the
// pieces. A fixed number of pieces is in flight: memory does not grow with
// the input.
#include "tools/estimate_cli.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rows/ordered_pool.h"
#include "rows/row_estimator.h"
#include "tools/cli_args.h"
#include "tools/cli_tools.h"

namespace est {

namespace {

// A piece of the input and what became of it.
struct Piece {
  OutBuffer bytes;
  bool inputEnded = false;  // the input ends with this piece
  uint64_t block = 0;       // read by a worker: which block of the input
  int readError = 0;        // read by a worker: the read failed after the bytes held
  SpanResult result;        // read as if the piece began at a record
};

class EstimateRun {
 public:
  EstimateRun(InputStream& in, const EstimateOptions& options, Env& env)
      : in_(in), name_(options.file), env_(env), options_(options) {}

  int Run() {
    std::string head;
    SpanEnd headEnd;
    for (;;) {
      Piece piece;
      ReadPiece(piece, false);
      head.append(piece.bytes.view());
      std::vector<RowMessage> messages;
      // A failed read ends the input, but not as its end: a header it cuts
      // off is not a header.
      const HeaderResult h =
          ReadHeader(head, ended_ && readError_ == 0, layout_, headEnd, messages);
      if (h == HeaderResult::kNeedMore) {
        if (readError_ != 0) return ReadFailed();
        continue;
      }
      if (h == HeaderResult::kRefused) {
        for (const RowMessage& m : messages) SayAt(m);
        return 2;  // before any output
      }
      const std::string header = options_.research.active()
                                     ? ResearchHeaderLine(options_.research, layout_.hasCaseId)
                                     : ResultWriter(layout_.hasCaseId).HeaderLine();
      if (!Write(header)) return Finish();
      if (h == HeaderResult::kNoHeader) return Finish();
      break;
    }
    carry_.assign(head, headEnd.consumed);
    lineBase_ = headEnd.lines;
    estimator_ = std::make_unique<RowEstimator>(layout_, options_.fastReader, &options_.research);
    const unsigned jobs = options_.jobs == 0 ? env_.Cores() : options_.jobs;
    // A sweep's rows are made many from each row read, so its rows are read
    // here in order and made on the threads a few hundred at a time: the
    // rows held stay few however many points the sweep has.
    const bool sweep = options_.research.sweepField != 0;
    if (ResearchRows* research = estimator_->research())
      research->Stream([this](std::string_view bytes) { return Write(bytes); }, sweep ? jobs : 1);
    const bool parallel = jobs > 1 && !ended_ && !sweep;
    // A file is read by the workers themselves, each its own piece, from
    // the first record after the header on: one thread reading it all is
    // what limits the run on many cores.
    uint64_t at = 0;
    const bool positioned = parallel && in_.Positioned(at);
    if (positioned) start_ = at - carry_.size();
    // The pieces outlive the pool, whose threads may be at work on them.
    std::vector<Piece> ring;
    std::unique_ptr<OrderedPool> pool;
    if (parallel) {
      pool = std::make_unique<OrderedPool>(jobs, [this, &ring, positioned] {
        auto estimator =
            std::make_shared<RowEstimator>(layout_, options_.fastReader, &options_.research);
        return [this, &ring, positioned, estimator](size_t slot) {
          Piece& piece = ring[slot];
          if (positioned) ReadPieceAt(piece);
          estimator->Run(piece.bytes.view(), piece.inputEnded, SpanEnd{}, piece.result);
        };
      });
      ring.resize(pool->slots());  // before any piece is handed out
      if (pool->empty()) pool.reset();
    }
    if (pool && positioned)
      RunPositioned(ring, *pool);
    else if (pool)
      RunInOrder(ring, *pool);
    else
      RunInLine();
    pool.reset();  // after a failed write, waits only for the pieces in work
    if (writeError_ == 0 && readError_ != 0) ReadFailed();
    return Finish();
  }

 private:
  // Pieces read by the workers. Piece k holds the records that begin
  // after the last line end before block k of the input (block k itself
  // when block k - 1 has none) up to the same point of block k + 1, so that
  // each worker finds where its piece starts and ends with nothing from
  // the others. The pieces are written in order until the one that holds
  // the end of the input or a failed read.
  void RunPositioned(std::vector<Piece>& ring, OrderedPool& pool) {
    uint64_t block = 0;
    while (writeError_ == 0) {
      for (; !pool.full(); pool.HandOut()) ring[pool.NextSlot()].block = block++;
      Piece& piece = ring[pool.TakeOldest()];
      Accept(piece, true);
      if (piece.readError != 0) {
        readError_ = piece.readError;
        break;
      }
      if (piece.inputEnded) break;
    }
  }

  // Pieces read here, one after another, and estimated by `pool`.
  void RunInOrder(std::vector<Piece>& ring, OrderedPool& pool) {
    bool more = !ended_ || !carry_.empty();
    while (writeError_ == 0) {
      for (; more && !pool.full(); pool.HandOut()) more = ReadPiece(ring[pool.NextSlot()], true);
      if (pool.idle()) break;
      Accept(ring[pool.TakeOldest()], true);
    }
  }

  // Pieces read and estimated here, one after another.
  void RunInLine() {
    Piece piece;
    for (bool more = !ended_ || !carry_.empty(); more && writeError_ == 0;) {
      more = ReadPiece(piece, true);
      Accept(piece, false);
    }
  }

  // Fills piece from its block (on a worker thread: it touches only the
  // piece and the input's positioned reads).
  void ReadPieceAt(Piece& piece) {
    const size_t block = options_.blockBytes;
    const uint64_t from = start_ + piece.block * block;
    piece.bytes.clear();
    piece.inputEnded = false;
    piece.readError = 0;
    uint64_t begin = from;
    if (piece.block > 0) {
      // Back from the block's start to the last line end before it, in
      // steps, but never into the block before the one before.
      for (size_t look = std::min<size_t>(block, 512);; look = std::min(block, look * 8)) {
        char* const room = piece.bytes.Reserve(look);
        const size_t got = ReadFully(room, look, from - look, piece.readError);
        if (piece.readError != 0) return;
        if (const void* lf = memrchr(room, '\n', got)) {
          begin = from - look + static_cast<size_t>(static_cast<const char*>(lf) - room) + 1;
          break;
        }
        if (look == block) break;  // none in the block before: this one starts at its block
      }
    }
    const size_t want = static_cast<size_t>(from + block - begin);
    char* room = piece.bytes.Reserve(want);
    const size_t got = ReadFully(room, want, begin, piece.readError);
    piece.bytes.CommitTo(room + got);
    if (piece.readError != 0) return;
    if (got < want) {
      piece.inputEnded = true;
      return;
    }
    // The piece ends after the last line end of its own block, if it has one.
    const size_t own = static_cast<size_t>(from - begin);
    if (void* lf = memrchr(room + own, '\n', got - own))
      piece.bytes.CommitTo(static_cast<char*>(lf) + 1);
  }

  // Reads until `n` bytes at `offset` have come, the input ends or a read
  // fails; how many came.
  size_t ReadFully(char* buf, size_t n, uint64_t offset, int& err) {
    size_t got = 0;
    while (got < n) {
      const size_t k = in_.ReadAt(buf + got, n - got, offset + got, err);
      if (k == 0) break;
      got += k;
    }
    return got;
  }

  // The next piece: what was left after the last line end, then up to a
  // block of input. With `cut`, the piece ends after its last line end and
  // the rest is kept for the next one. False when no piece follows.
  bool ReadPiece(Piece& piece, bool cut) {
    piece.bytes.clear();
    piece.inputEnded = false;
    piece.bytes.Append(carry_);
    const size_t kept = carry_.size();
    carry_.clear();
    const size_t block = options_.blockBytes;
    char* room = piece.bytes.Reserve(block);
    size_t got = 0;
    while (got < block && !ended_) {
      const size_t n = in_.Read(room + got, block - got, readError_);
      got += n;
      if (n == 0) ended_ = true;  // the end, or a failure that ends the input
    }
    piece.bytes.CommitTo(room + got);
    piece.inputEnded = ended_ && readError_ == 0;
    if (void* lf = cut && !ended_ ? memrchr(room - kept, '\n', kept + got) : nullptr) {
      char* const after = static_cast<char*>(lf) + 1;
      carry_.assign(after, room + got);
      piece.bytes.CommitTo(after);
    }
    return !ended_ || !carry_.empty();
  }

  // Writes a piece's rows and messages. A piece estimated by a worker as if
  // it began at a record is estimated again when it does not start where the
  // piece before it stopped; in line, a piece is estimated here, once.
  void Accept(Piece& piece, bool estimated) {
    const SpanResult* r = &piece.result;
    std::string_view data = piece.bytes.view();
    if (!tail_.empty() || resume_.skipping) {
      tail_.append(data);
      estimator_->Run(tail_, piece.inputEnded, resume_, redone_);
      r = &redone_;
      data = tail_;
    } else if (!estimated) {
      estimator_->Run(data, piece.inputEnded, SpanEnd{}, piece.result);
    }
    if (!Write(r->out.view())) return;
    for (const RowMessage& m : r->messages) SayAt({lineBase_ + m.line, m.text});
    badRows_ = badRows_ || r->badRows;
    lineBase_ += r->end.lines;
    resume_ = SpanEnd{0, 0, r->end.skipping, r->end.skipQuoted};
    // What is left of a piece is a record that has not ended yet.
    std::string rest(data.substr(r->end.consumed));
    tail_.swap(rest);
  }

  bool Write(std::string_view bytes) {
    if (writeError_ == 0 && !bytes.empty()) writeError_ = env_.Out().Write(bytes);
    return writeError_ == 0;
  }

  // "clients.csv:4: MESSAGE", the line counted from 1.
  void SayAt(const RowMessage& m) {
    Say(env_, name_ + ":" + std::to_string(m.line + 1) + ": " + m.text);
  }

  int ReadFailed() {
    Say(env_, name_ + ": read error: " + Reason(readError_));
    return 1;
  }

  // A failure to write is the run's failure, whatever the rows were.
  int Finish() {
    if (writeError_ != 0) {
      Say(env_, OutputFailure(writeError_));
      return 1;
    }
    return readError_ != 0 || badRows_ ? 1 : 0;
  }

  InputStream& in_;
  std::string name_;
  Env& env_;
  const EstimateOptions& options_;
  RowLayout layout_;
  std::unique_ptr<RowEstimator> estimator_;
  std::string carry_;   // read after the last line end of the last piece
  uint64_t start_ = 0;  // with positioned reads: where the first record after the header lies
  bool ended_ = false;
  int readError_ = 0;
  int writeError_ = 0;
  bool badRows_ = false;
  long lineBase_ = 0;  // line ends before the piece being written
  std::string tail_;   // not yet read: the start of a record the pieces cut
  SpanEnd resume_;     // how the next piece starts
  SpanResult redone_;
};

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

std::string ParseMarginalOption(std::string_view column, ResearchOptions& options) {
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
    return "option '--delta' takes a whole number of dollars above 0";
  options.deltaGiven = true;
  return "";
}

std::string ParseSweepOption(std::string_view value, ResearchOptions& options) {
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
    return "option '--sweep': FROM and TO of " + name + " are within " + std::to_string(col.lo) +
           " to " + std::to_string(col.hi);
  if (v[0] > v[1]) return "option '--sweep': FROM is above TO";
  if (v[2] < 1) return "option '--sweep': STEP is above 0";
  options.sweepField = col.field;
  options.from = v[0];
  options.to = v[1];
  options.step = v[2];
  return "";
}

std::string FinishResearchOptions(ResearchOptions& options) {
  if (options.deltaGiven && options.marginalField == 0) return "option '--delta' needs --marginal";
  if (options.marginalField != 0) {
    // Any value of the column has one side within its limits.
    const int64_t most = (int64_t{options.marginalHi} - options.marginalLo + 1) / 2;
    if (options.delta > most)
      return "option '--delta' takes 1 to " + std::to_string(most) + " dollars for " +
             std::string(field::Name(options.marginalField));
  }
  return "";
}

enum EstimateOption { kHelp, kJobs, kFile, kMarginal, kDelta, kSweep, kColumns };

constexpr CliOption kEstimateOptions[] = {
    {kHelp, "help", 'h'},
    {kJobs, "jobs", 'j', true},
    {kFile, "file", 'f', true},
    // Marginal rates and sweeps (rows/research_rows.h).
    {kMarginal, "marginal", 0, true},
    {kDelta, "delta", 0, true},
    {kSweep, "sweep", 0, true},
    {kColumns, "columns"},
};

constexpr unsigned kMostJobs = 256;

constexpr std::string_view kUsage =
    "usage: est1040 estimate [--jobs N] [--marginal COLUMN [--delta N]]\n"
    "                        [--sweep COLUMN=FROM:TO:STEP] [FILE | --file FILE]\n"
    "       est1040 estimate --columns\n";

constexpr std::string_view kHelpText =
    "usage: est1040 estimate [--jobs N] [--marginal COLUMN [--delta N]]\n"
    "                        [--sweep COLUMN=FROM:TO:STEP] [FILE | --file FILE]\n"
    "       est1040 estimate --columns\n"
    "Estimates each client of a CSV file (FILE, or standard input when FILE is\n"
    "absent or \"-\") exactly as the form would, and writes one CSV row of results\n"
    "per client to standard output. The header names the input columns, in any\n"
    "order and any subset, in any letter case (W2Wages1, FilingStatus, ...: see\n"
    "--columns); an optional CaseId column is copied to the first output column.\n"
    "An amount is whole dollars, as a spreadsheet writes them too: \"$1,200.00\",\n"
    "\"-$1,200\". A bad value is named on standard error with its file and line,\n"
    "and its row is skipped.\n"
    "\n"
    "  -j, --jobs N   estimate on N threads (0: one for each core); the output\n"
    "                 is the same as with one, in the same order (default 1)\n"
    "  --marginal COLUMN\n"
    "                 three more columns: each row estimated again with the\n"
    "                 amount COLUMN raised by N dollars, and the change in per\n"
    "                 cent of a dollar, 100 x (value at COLUMN+N - value at\n"
    "                 COLUMN) / N, rounded to two decimals (halves to even), of\n"
    "                   MarginalIncomeTax          TotalTaxDue - EarnedIncomeCredit\n"
    "                   MarginalSelfEmploymentTax  SelfEmploymentTax\n"
    "                   MarginalNetBalance         NetBalance\n"
    "                 taken downward, 100 x (value at COLUMN - value at\n"
    "                 COLUMN-N) / N, where COLUMN+N would pass the column's limit\n"
    "  --delta N      the raise of --marginal: whole dollars, 1 to half the\n"
    "                 column's range (default 100)\n"
    "  --sweep COLUMN=FROM:TO:STEP\n"
    "                 for each row, one row for each value of the amount COLUMN\n"
    "                 from FROM to TO by STEP (whole dollars within the column's\n"
    "                 limits, STEP above 0), the value in a column after CaseId;\n"
    "                 with --marginal, the rates at every point\n"
    "  -f, --file FILE\n"
    "                 the clients, as FILE\n"
    "      --columns  list the input columns: name, values, meaning\n"
    "  -h, --help     this text\n"
    "\n"
    "Exit status: 0 every row estimated; 1 some rows were bad or the run failed;\n"
    "2 a usage error, a wrong header or an input that cannot be opened.\n";

}  // namespace

std::string ParseEstimateArgs(const std::vector<std::string>& args, EstimateOptions& options) {
  CliArgs parsed;
  std::string why = ParseCliArgs(args, kEstimateOptions, parsed);
  if (!why.empty()) return why;
  for (const auto& [option, value] : parsed.given) {
    if (option == kHelp) {
      options.help = true;
    } else if (option == kFile) {
      if (value.empty()) return "option '--file' needs a file name";
      parsed.operands.push_back(value);
    } else if (option == kMarginal || option == kDelta || option == kSweep) {
      why = option == kMarginal ? ParseMarginalOption(value, options.research)
            : option == kDelta  ? ParseDeltaOption(value, options.research)
                                : ParseSweepOption(value, options.research);
      if (!why.empty()) return why;
    } else if (option == kColumns) {
      options.columns = true;
    } else {
      unsigned jobs = 0;
      const char* end = value.data() + value.size();
      const auto [stop, ec] = std::from_chars(value.data(), end, jobs);
      if (value.empty() || stop != end || ec != std::errc() || jobs > kMostJobs)
        return "option '--jobs' takes a number of threads from 0 to " + std::to_string(kMostJobs);
      options.jobs = jobs;
    }
  }
  why = FinishResearchOptions(options.research);
  if (!why.empty()) return why;
  if (parsed.operands.size() > 1) return "one FILE at most";
  if (!parsed.operands.empty()) options.file = parsed.operands[0];
  return "";
}

int RunEstimate(const EstimateOptions& options, Env& env) {
  int err = 0;
  std::unique_ptr<InputStream> in = env.OpenInput(options.file, err);
  if (!in) {
    Say(env, options.file + ": " + Reason(err));
    return 2;
  }
  return EstimateRun(*in, options, env).Run();
}

int RunEstimateCommand(const std::vector<std::string>& args, Env& env) {
  EstimateOptions options;
  const std::string why = ParseEstimateArgs(args, options);
  if (!why.empty()) return UsageError(env, "estimate", why, kUsage);
  if (options.help) return WriteHelp(env, kHelpText);
  if (options.columns) return WriteHelp(env, InputColumnList());
  return RunEstimate(options, env);
}

}  // namespace est
