// `est1040 estimate [FILE]`: reads clients as CSV rows named by the form's
// input fields, estimates each from a fresh record exactly as the form would,
// and writes one CSV row of results per client. Streams: memory does not
// grow with the input.
#include "app/estimate_cli.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/cli_args.h"
#include "app/cli_tools.h"
#include "app/csv_reader.h"
#include "estimate/estimate.h"
#include "record/client_record.h"

namespace est {

namespace {

using namespace field;

constexpr std::string_view kCaseIdName = "CaseId";

enum class Kind { kCaseId, kText, kStatus, kOwner, kYesNo, kNumber };

struct Column {
  std::string_view name;
  int field = 0;  // 0 for CaseId
  Kind kind = Kind::kText;
  int32_t lo = 0, hi = 0;
};

// The column of an input field's name, as the form's templates limit it.
bool ColumnFor(std::string_view name, Column& col) {
  col = Column{};
  col.name = name;
  if (name == kCaseIdName) {
    col.kind = Kind::kCaseId;
    return true;
  }
  for (int k = 1; k <= kLastScheduleA; ++k) {
    if (Name(k) != name) continue;
    col.field = k;
    if (k <= ClientSsn)
      col.kind = Kind::kText;
    else if (k == FilingStatus)
      col.kind = Kind::kStatus;
    else if (IsOwnerFlag(k))
      col.kind = Kind::kOwner;
    else if (k == ChildBorn1993)
      col.kind = Kind::kYesNo;
    else {
      col.kind = Kind::kNumber;
      col.hi = k == Blind65Count                           ? 4
               : k == TotalDependents                      ? 9
               : (k == EicChildren || k == CareDependents) ? 2
                                                           : 99999;
      if (k == BusinessIncome) {
        col.lo = -99999;
        col.hi = 999999;
      }
    }
    return true;
  }
  return false;
}

// The output columns after CaseId, in order: the one list from which both
// the header and every row are written.
struct ResultColumn {
  enum Kind { kWide, kNarrow, kRate, kStatus, kAllowable, kClaimedTotal };
  std::string_view name;
  Kind kind;
  int32_t EstimateResults::*wide = nullptr;
  int16_t EstimateResults::*narrow = nullptr;
  float EstimateResults::*rate = nullptr;
  int rateCache = 0;  // each rate has its own cache of texts
  int line = 0;       // the field of an allowable amount
};

constexpr ResultColumn Wide(std::string_view name, int32_t EstimateResults::*m) {
  return {name, ResultColumn::kWide, m};
}
constexpr ResultColumn Narrow(std::string_view name, int16_t EstimateResults::*m) {
  return {name, ResultColumn::kNarrow, nullptr, m};
}
constexpr ResultColumn Rate(std::string_view name, float EstimateResults::*m, int cache) {
  return {name, ResultColumn::kRate, nullptr, nullptr, m, cache};
}
constexpr ResultColumn Allowable(std::string_view name, int line) {
  return {name, ResultColumn::kAllowable, nullptr, nullptr, nullptr, 0, line};
}

using R = EstimateResults;
constexpr ResultColumn kResultColumns[] = {
    Wide("TotalEarnedIncome", &R::TotalEarnedIncome),
    Wide("TaxpayerEarned", &R::TaxpayerEarned),
    Wide("SpouseEarned", &R::SpouseEarned),
    Wide("TotalTaxPaid", &R::TotalTaxPaid),
    Wide("TotalIncome", &R::TotalIncome),
    Narrow("EicBase", &R::EicBase),
    Narrow("EicBasic", &R::EicBasic),
    Narrow("EicYoungChild", &R::EicYoungChild),
    Narrow("EicHealth", &R::EicHealth),
    Wide("EarnedIncomeCredit", &R::EarnedIncomeCredit),
    Wide("CareExpenses", &R::CareExpenses),
    Wide("CareEarnedIncome", &R::CareEarnedIncome),
    Wide("CareCredit", &R::CareCredit),
    Rate("CareRate", &R::CareRate, 0),
    Narrow("ExemptionTotal", &R::ExemptionTotal),
    Wide("StandardDeduction", &R::StandardDeduction),
    Wide("Deduction", &R::Deduction),
    {"statusText", ResultColumn::kStatus},
    Wide("DeductionPlusExemptions", &R::DeductionPlusExemptions),
    Wide("TaxableIncome", &R::TaxableIncome),
    Wide("SeBase", &R::SeBase),
    Wide("SelfEmploymentTax", &R::SelfEmploymentTax),
    Wide("TotalTaxDue", &R::TotalTaxDue),
    Wide("Refund", &R::Refund),
    Wide("BalanceDue", &R::BalanceDue),
    Wide("NetBalance", &R::NetBalance),
    Rate("WithholdingRate", &R::WithholdingRate, 1),
    Allowable("Allowable41", MedicalExpenses),
    Allowable("Allowable42", StateLocalTaxes),
    Allowable("Allowable43", RealEstateTaxes),
    Allowable("Allowable44", OtherDeductibleTaxes),
    Allowable("Allowable45", MortgageInterest),
    Allowable("Allowable46", CharitableContributions),
    Allowable("Allowable47", CasualtyTheftLoss),
    Allowable("Allowable48", MovingExpenses),
    Allowable("Allowable49", UnreimbursedEmployee),
    Allowable("Allowable50", OtherTwoPercentExpenses),
    Allowable("Allowable51", MiscDeductions),
    Allowable("TotalAllowable", TotalAllowable),
    {"ScheduleAClaimedTotal", ResultColumn::kClaimedTotal},
    Wide("FloorLeft", &R::FloorLeft),
};

// The header line of the results, without CaseId.
const std::string& ResultHeader() {
  static const std::string header = [] {
    std::string h;
    for (const ResultColumn& c : kResultColumns) h.append(c.name).push_back(',');
    h.back() = '\n';
    return h;
  }();
  return header;
}

// Result rows are built in one fixed buffer and written out block by block.
// The first failure to write stops the run; its errno is kept.
class RowWriter {
 public:
  explicit RowWriter(CliOutput& out) : out_(out), buf_(kBytes) {}

  // Room for `n` more bytes at p(); false when `n` is more than a block.
  bool Room(size_t n) {
    if (used_ + n > buf_.size()) Flush();
    return n <= buf_.size();
  }
  char* p() { return buf_.data() + used_; }
  void Advance(char* to) { used_ = static_cast<size_t>(to - buf_.data()); }
  void Append(std::string_view text) {
    if (Room(text.size())) {
      std::memcpy(p(), text.data(), text.size());
      used_ += text.size();
    } else if (error_ == 0) {
      error_ = out_.Write(text);
    }
  }
  void Flush() {
    if (error_ == 0 && used_ > 0) error_ = out_.Write(std::string_view(buf_.data(), used_));
    used_ = 0;
  }
  int error() const { return error_; }

 private:
  static constexpr size_t kBytes = size_t{1} << 16;
  CliOutput& out_;
  int error_ = 0;
  std::vector<char> buf_;
  size_t used_ = 0;
};

// Room enough for any result row after CaseId.
constexpr size_t kLongestRow = 1024;

inline char* PutInt(char* p, int32_t v) {
  p = std::to_chars(p, p + 12, v).ptr;
  *p++ = ',';
  return p;
}

// The shortest decimal that reads back as the same binary32. The rates take
// few distinct values from row to row, so the texts of recent ones are kept.
class RateText {
 public:
  char* Put(char* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Entry& e = cache_[(bits * 2654435761u) >> 28];
    if (!e.valid || e.bits != bits) {
      e.length =
          static_cast<uint8_t>(std::to_chars(e.text, e.text + sizeof e.text, v).ptr - e.text);
      e.bits = bits;
      e.valid = true;
    }
    std::memcpy(p, e.text, sizeof e.text);  // fixed size: no library call
    p += e.length;
    *p++ = ',';
    return p;
  }

 private:
  struct Entry {
    uint32_t bits = 0;
    bool valid = false;
    uint8_t length = 0;
    char text[24];
  };
  std::array<Entry, 16> cache_{};
};

// A text exactly as given, quoted (with doubled quotes) only when it has to
// be, then the separator.
void PutText(RowWriter& w, std::string_view text) {
  bool plain = true;
  for (char c : text) plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
  if (plain) {
    w.Append(text);
  } else {
    w.Append("\"");
    for (size_t at = 0;;) {
      const size_t quote = text.find('"', at);
      w.Append(text.substr(at, quote == std::string_view::npos ? quote : quote + 1 - at));
      if (quote == std::string_view::npos) break;
      w.Append("\"");
      at = quote + 1;
    }
    w.Append("\"");
  }
  w.Append(",");
}

// One column of the results and its separator.
template <size_t I>
inline char* PutColumn(char* p, const ClientRecord& rec, RateText* rates) {
  constexpr ResultColumn c = kResultColumns[I];
  if constexpr (c.kind == ResultColumn::kWide) {
    return PutInt(p, rec.results.*c.wide);
  } else if constexpr (c.kind == ResultColumn::kNarrow) {
    return PutInt(p, rec.results.*c.narrow);
  } else if constexpr (c.kind == ResultColumn::kRate) {
    return rates[c.rateCache].Put(p, rec.results.*c.rate);
  } else if constexpr (c.kind == ResultColumn::kAllowable) {
    return PutInt(p, rec.allowable[c.line]);
  } else if constexpr (c.kind == ResultColumn::kClaimedTotal) {
    return PutInt(p, rec.fieldValue[TotalAllowable]);
  } else {
    // The label is eight characters without quotes or commas.
    const std::string_view label = std::string_view(rec.statusText).substr(0, 8);
    *p++ = '"';
    p = std::copy(label.begin(), label.end(), p);
    *p++ = '"';
    *p++ = ',';
    return p;
  }
}

template <size_t... I>
inline char* PutColumns(char* p, const ClientRecord& rec, RateText* rates,
                        std::index_sequence<I...>) {
  ((p = PutColumn<I>(p, rec, rates)), ...);
  return p;
}

// Every result of one estimate, in the order of the header, and the line end.
void PutResults(RowWriter& w, const ClientRecord& rec, RateText* rates) {
  w.Room(kLongestRow);
  char* p = PutColumns(w.p(), rec, rates, std::make_index_sequence<std::size(kResultColumns)>());
  p[-1] = '\n';
  w.Advance(p);
}

// A whole number: an optional "-" and digits, read by value (leading zeros
// are allowed). A value past 32 bits is held at the nearest limit: it is out
// of every range then.
bool ReadNumber(std::string_view text, int32_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (stop != end || ec == std::errc::invalid_argument) return false;
  if (ec == std::errc::result_out_of_range)
    value =
        text[0] == '-' ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  return true;
}

// A one-letter code, written in place: the common case needs no library call.
inline void SetCode(std::string& text, char c) {
  if (text.size() == 1)
    text[0] = c;
  else
    text.assign(1, c);
}

// One upper-case letter out of `allowed` (lower case accepted); an empty
// value stores the start code.
const char* ReadCode(std::string_view text, char start, std::string_view allowed, const char* why,
                     std::string& code) {
  if (text.empty()) {
    SetCode(code, start);
    return nullptr;
  }
  if (text.size() != 1) return why;
  char c = text[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (allowed.find(c) == std::string_view::npos) return why;
  SetCode(code, c);
  return nullptr;
}

class EstimateBatch {
 public:
  // With `onRow`, each good row goes to it instead of being estimated, and
  // nothing is written to standard output.
  EstimateBatch(CliInput& in, std::string name, CliStreams& io, ClientRowHandler onRow = {})
      : reader_(in), name_(std::move(name)), io_(io), writer_(io.Out()), onRow_(std::move(onRow)) {
    InitialiseRecord(rec_);
  }

  int Run() {
    if (!reader_.Next()) {
      if (reader_.readError()) return ReadFailed();
      if (!onRow_) writer_.Append(ResultHeader());
      return Finish(0);
    }
    if (!ReadHeader()) return 2;
    if (hasCaseId_ && !onRow_) writer_.Append("CaseId,");
    if (!onRow_) writer_.Append(ResultHeader());
    int status = 0;
    while (writer_.error() == 0 && reader_.Next()) {
      if (!EstimateRow()) status = 1;
    }
    if (writer_.error() == 0 && reader_.readError()) {
      writer_.Flush();  // the rows read before the failure are good
      status = ReadFailed();
    }
    return Finish(status);
  }

 private:
  // "clients.csv:4: MESSAGE" on standard error.
  void SayAtLine(const std::string& message) {
    Say(io_, name_ + ":" + std::to_string(reader_.line()) + ": " + message);
  }

  int ReadFailed() {
    Say(io_, name_ + ": read error: " + Reason(reader_.readError()));
    return 1;
  }

  bool ReadHeader() {
    if (reader_.recordError()) {
      SayAtLine("header longer than " + std::to_string(CsvReader::kRecordBound) + " bytes");
      return false;
    }
    bool seen[kLastScheduleA + 1] = {};
    bool ok = true;
    for (size_t i = 0; i < reader_.size(); ++i) {
      const CsvReader::Field& f = reader_[i];
      Column col;
      const char* why = f.error;
      if (!why && !ColumnFor(f.text, col)) why = "unknown column name";
      if (!why && seen[col.field]) why = "repeated column name";
      if (why) {
        SayAtLine("column " + std::string(f.text) + ": " + why);
        ok = false;
        continue;
      }
      seen[col.field] = true;
      if (col.field >= kFirstScheduleA) claimedLines_.push_back(col.field - kFirstScheduleA + 1);
      if (col.kind == Kind::kCaseId) {
        hasCaseId_ = true;
        caseIdColumn_ = i;
      }
      if (col.kind == Kind::kText) textColumn_[col.field] = static_cast<int>(i);
      columns_.push_back(col);
    }
    if (reader_.fieldCount() > reader_.size()) {
      SayAtLine("too many columns");
      ok = false;
    }
    // Stop before any output.
    if (!ok) return false;
    names_.reserve(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) names_.emplace_back(reader_[i].text);
    for (size_t i = 0; i < columns_.size(); ++i) columns_[i].name = names_[i];
    return true;
  }

  // Returns false when the row was skipped.
  bool EstimateRow() {
    if (reader_.recordError()) {
      SayAtLine(reader_.recordError());
      return false;
    }
    if (reader_.fieldCount() != columns_.size()) {
      // A quote left open explains a short row better than the count does.
      for (size_t i = 0; i < reader_.size() && i < columns_.size(); ++i)
        if (reader_[i].error)
          SayAtLine("column " + std::string(columns_[i].name) + ": " + reader_[i].error);
      SayAtLine(std::to_string(reader_.fieldCount()) +
                (reader_.fieldCount() == 1 ? " value" : " values") + " where the header has " +
                std::to_string(columns_.size()));
      return false;
    }
    // A fresh record for every row: only the fields that have a column can
    // differ from their start values, so those are set back first; the
    // results start again from zero; every allowable amount and the claimed
    // total are rewritten by the line rule and the pass.
    rec_.results = EstimateResults{};
    bool ok = true;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column& col = columns_[i];
      const CsvReader::Field& f = reader_[i];
      const char* why = f.error ? f.error : Take(col, f.text);
      if (why) {
        SayAtLine("column " + std::string(col.name) + ": " + why);
        ok = false;
      }
    }
    if (!ok) return false;
    if (onRow_) return HandRow();
    // Each claimed line through the line rule, as the Schedule A page takes
    // it (a line without a column is never taken and stays 0); the pass then
    // recomputes the floored lines and the totals.
    for (int line : claimedLines_) ApplyScheduleALine(rec_, line);
    ComputeEstimate(rec_);
    if (hasCaseId_) PutText(writer_, reader_[caseIdColumn_].text);
    PutResults(writer_, rec_, rateTexts_);
    return true;
  }

  bool HandRow() {
    ClientRow row{rec_, {}, {}, reader_.line()};
    for (int k = ClientName; k <= ClientSsn; ++k)
      if (textColumn_[k] >= 0) row.identity[k] = reader_[static_cast<size_t>(textColumn_[k])].text;
    if (hasCaseId_) row.caseId = reader_[caseIdColumn_].text;
    const std::string why = onRow_(row);
    if (why.empty()) return true;
    SayAtLine(why);
    return false;
  }

  // Stores one value; an empty one stores the field's start value.
  const char* Take(const Column& col, std::string_view text) {
    switch (col.kind) {
      case Kind::kCaseId:
      case Kind::kText:
        return nullptr;  // copied or not used by the estimate
      case Kind::kStatus:
        return ReadCode(text, 'S', "SMPHQ", "not one of S M P H Q", rec_.fieldText[col.field]);
      case Kind::kOwner:
        return ReadCode(text, 'T', "TS", "not T or S", rec_.fieldText[col.field]);
      case Kind::kYesNo:
        return ReadCode(text, 'N', "YN", "not Y or N", rec_.fieldText[col.field]);
      case Kind::kNumber: {
        int32_t v = 0;
        if (!text.empty()) {
          if (!ReadNumber(text, v)) return "not a whole number";
          if (v < col.lo || v > col.hi) return RangeText(col);
        }
        rec_.fieldValue[col.field] = v;
        return nullptr;
      }
    }
    return nullptr;
  }

  static const char* RangeText(const Column& col) {
    switch (col.hi) {
      case 2:
        return "out of range 0 to 2";
      case 4:
        return "out of range 0 to 4";
      case 9:
        return "out of range 0 to 9";
      case 999999:
        return "out of range -99999 to 999999";
      default:
        return "out of range 0 to 99999";
    }
  }

  // Writes what is held; a failure to write is the run's failure, whatever
  // the rows were.
  int Finish(int status) {
    writer_.Flush();
    if (writer_.error() != 0) {
      Say(io_, "standard output: " + Reason(writer_.error()));
      return 1;
    }
    return status;
  }

  CsvReader reader_;
  std::string name_;
  CliStreams& io_;
  ClientRecord rec_;
  std::vector<Column> columns_;
  std::vector<int> claimedLines_;
  std::vector<std::string> names_;
  bool hasCaseId_ = false;
  size_t caseIdColumn_ = 0;
  std::array<int, ClientSsn + 1> textColumn_ = {-1, -1, -1, -1, -1, -1};
  RowWriter writer_;
  ClientRowHandler onRow_;
  RateText rateTexts_[2];
};

enum EstimateOption { kHelp };

constexpr CliOption kEstimateOptions[] = {
    {kHelp, "help", 'h'},
};

constexpr std::string_view kUsage = "usage: est1040 estimate [FILE]\n";

constexpr std::string_view kHelpText =
    "usage: est1040 estimate [FILE]\n"
    "Estimates each client of a CSV file (FILE, or standard input when FILE is\n"
    "absent or \"-\") exactly as the form would, and writes one CSV row of results\n"
    "per client to standard output. The header names the input columns, in any\n"
    "order and any subset (W2Wages1, FilingStatus, ...: see the manual page); an\n"
    "optional CaseId column is copied to the first output column. A bad value is\n"
    "named on standard error with its file and line, and its row is skipped.\n"
    "\n"
    "  -h, --help   this text\n"
    "\n"
    "Exit status: 0 every row estimated; 1 some rows were bad or the run failed;\n"
    "2 a usage error, a wrong header or an input that cannot be opened.\n";

}  // namespace

std::string ParseEstimateArgs(const std::vector<std::string>& args, EstimateOptions& options) {
  CliArgs parsed;
  std::string why = ParseCliArgs(args, kEstimateOptions, parsed);
  if (!why.empty()) return why;
  for (const auto& [option, value] : parsed.given)
    if (option == kHelp) options.help = true;
  if (parsed.operands.size() > 1) return "one FILE at most";
  if (!parsed.operands.empty()) options.file = parsed.operands[0];
  return "";
}

int RunEstimate(const EstimateOptions& options, CliStreams& io) {
  int err = 0;
  std::unique_ptr<CliInput> in = io.OpenInput(options.file, err);
  if (!in) {
    Say(io, options.file + ": " + Reason(err));
    return 2;
  }
  return EstimateBatch(*in, options.file, io).Run();
}

int ReadClientRows(CliInput& in, const std::string& name, CliStreams& io,
                   const ClientRowHandler& onRow) {
  return EstimateBatch(in, name, io, onRow).Run();
}

int RunEstimateCommand(const std::vector<std::string>& args, CliStreams& io) {
  EstimateOptions options;
  const std::string why = ParseEstimateArgs(args, options);
  if (!why.empty()) return UsageError(io, "estimate", why, kUsage);
  if (options.help) return WriteHelp(io, kHelpText);
  return RunEstimate(options, io);
}

}  // namespace est
