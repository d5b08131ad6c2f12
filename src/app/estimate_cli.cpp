// `est1040 estimate [FILE]`: reads clients as CSV rows named by the form's
// input fields, estimates each from a fresh record exactly as the form would,
// and writes one CSV row of results per client. Streams: memory does not
// grow with the input.
#include "app/estimate_cli.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli_tools.h"
#include "app/csv_reader.h"
#include "estimate/estimate.h"
#include "record/client_record.h"

namespace est {

namespace {

using namespace field;

constexpr std::string_view kCaseId = "CaseId";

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
  if (name == kCaseId) {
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

// The results, in the order of the results table.
constexpr std::string_view kResultHeader =
    "TotalEarnedIncome,TaxpayerEarned,SpouseEarned,TotalTaxPaid,TotalIncome,EicBase,EicBasic,"
    "EicYoungChild,EicHealth,EarnedIncomeCredit,CareExpenses,CareEarnedIncome,CareCredit,CareRate,"
    "ExemptionTotal,StandardDeduction,Deduction,statusText,DeductionPlusExemptions,TaxableIncome,"
    "SeBase,SelfEmploymentTax,TotalTaxDue,Refund,BalanceDue,NetBalance,WithholdingRate,"
    "Allowable41,Allowable42,Allowable43,Allowable44,Allowable45,Allowable46,Allowable47,"
    "Allowable48,Allowable49,Allowable50,Allowable51,TotalAllowable,ScheduleAClaimedTotal,"
    "FloorLeft\n";

void Put(std::string& out, int32_t v) {
  char buf[16];
  char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, end);
  out.push_back(',');
}

// The shortest decimal that reads back as the same binary32.
void Put(std::string& out, float v) {
  char buf[32];
  char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  out.append(buf, end);
  out.push_back(',');
}

void PutQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

// A text exactly as given, quoted only when it has to be.
void PutText(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos)
    out.append(text);
  else
    PutQuoted(out, text);
  out.push_back(',');
}

void PutResults(std::string& out, const ClientRecord& rec) {
  const EstimateResults& r = rec.results;
  Put(out, r.TotalEarnedIncome);
  Put(out, r.TaxpayerEarned);
  Put(out, r.SpouseEarned);
  Put(out, r.TotalTaxPaid);
  Put(out, r.TotalIncome);
  Put(out, r.EicBase);
  Put(out, r.EicBasic);
  Put(out, r.EicYoungChild);
  Put(out, r.EicHealth);
  Put(out, r.EarnedIncomeCredit);
  Put(out, r.CareExpenses);
  Put(out, r.CareEarnedIncome);
  Put(out, r.CareCredit);
  Put(out, r.CareRate);
  Put(out, r.ExemptionTotal);
  Put(out, r.StandardDeduction);
  Put(out, r.Deduction);
  PutQuoted(out, rec.statusText);
  out.push_back(',');
  Put(out, r.DeductionPlusExemptions);
  Put(out, r.TaxableIncome);
  Put(out, r.SeBase);
  Put(out, r.SelfEmploymentTax);
  Put(out, r.TotalTaxDue);
  Put(out, r.Refund);
  Put(out, r.BalanceDue);
  Put(out, r.NetBalance);
  Put(out, r.WithholdingRate);
  for (int k = kFirstScheduleA; k <= TotalAllowable; ++k) Put(out, rec.allowable[k]);
  Put(out, rec.fieldValue[TotalAllowable]);
  Put(out, r.FloorLeft);
  out.back() = '\n';
}

// A whole number: an optional "-" and digits. Past nine digits the value
// stops growing; it is out of every range by then.
const char* ReadNumber(std::string_view text, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    i = 1;
  }
  if (i == text.size()) return "not a whole number";
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return "not a whole number";
    if (v < 100000000) v = v * 10 + (c - '0');
  }
  value = static_cast<int32_t>(negative ? -v : v);
  return nullptr;
}

// One upper-case letter out of `allowed` (lower case accepted).
const char* ReadCode(std::string_view text, std::string_view allowed, const char* why,
                     std::string& code) {
  if (text.size() != 1) return why;
  char c = text[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (allowed.find(c) == std::string_view::npos) return why;
  code.assign(1, c);
  return nullptr;
}

class EstimateBatch {
 public:
  EstimateBatch(std::istream& in, std::ostream& out, std::ostream& err)
      : reader_(in), out_(out), err_(err) {
    InitialiseRecord(rec_);
    buffer_.reserve(kFlushBytes + 4096);
  }

  int Run() {
    if (!reader_.Next()) {
      buffer_.append(kResultHeader);
      return Finish(0);
    }
    if (!ReadHeader()) return 2;
    if (hasCaseId_) buffer_.append("CaseId,");
    buffer_.append(kResultHeader);
    int status = 0;
    while (reader_.Next()) {
      if (!EstimateRow()) status = 1;
      if (buffer_.size() >= kFlushBytes) Flush();
    }
    if (reader_.readFailed()) {
      err_ << "est1040 estimate: the input could not be read to its end\n";
      status = 1;
    }
    return Finish(status);
  }

 private:
  static constexpr size_t kFlushBytes = 1 << 16;

  bool ReadHeader() {
    bool seen[kLastScheduleA + 1] = {};
    bool ok = true;
    for (size_t i = 0; i < reader_.size(); ++i) {
      const CsvReader::Field& f = reader_[i];
      Column col;
      const char* why = f.error;
      if (!why && !ColumnFor(f.text, col)) why = "unknown column name";
      if (!why && seen[col.field]) why = "repeated column name";
      if (why) {
        err_ << "line " << reader_.line() << ", column " << f.text << ": " << why << '\n';
        ok = false;
        continue;
      }
      seen[col.field] = true;
      if (col.kind == Kind::kCaseId) {
        hasCaseId_ = true;
        caseIdColumn_ = i;
      }
      columns_.push_back(col);
    }
    if (reader_.fieldCount() > reader_.size()) {
      err_ << "line " << reader_.line() << ": too many columns\n";
      ok = false;
    }
    if (!ok) {
      // Stop before any output; the names are kept so the messages can be
      // read against them.
      return false;
    }
    names_.reserve(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) names_.emplace_back(reader_[i].text);
    for (size_t i = 0; i < columns_.size(); ++i) columns_[i].name = names_[i];
    return true;
  }

  void ResetRecord() {
    // The start values of everything the estimate reads.
    rec_.fieldValue.fill(0);
    rec_.allowable.fill(0);
    rec_.results = EstimateResults{};
    rec_.fieldText[FilingStatus].assign(1, 'S');
    for (int k : kOwnerFlags) rec_.fieldText[k].assign(1, 'T');
    rec_.fieldText[ChildBorn1993].assign(1, 'N');
  }

  // Returns false when the row was skipped.
  bool EstimateRow() {
    if (reader_.fieldCount() != columns_.size()) {
      // A quote left open explains a short row better than the count does.
      for (size_t i = 0; i < reader_.size() && i < columns_.size(); ++i)
        if (reader_[i].error)
          err_ << "line " << reader_.line() << ", column " << columns_[i].name << ": "
               << reader_[i].error << '\n';
      err_ << "line " << reader_.line() << ": " << reader_.fieldCount()
           << (reader_.fieldCount() == 1 ? " value" : " values") << " where the header has "
           << columns_.size() << '\n';
      return false;
    }
    ResetRecord();
    bool ok = true;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column& col = columns_[i];
      const CsvReader::Field& f = reader_[i];
      const char* why = f.error;
      if (!why && !f.text.empty()) why = Take(col, f.text);
      if (why) {
        err_ << "line " << reader_.line() << ", column " << col.name << ": " << why << '\n';
        ok = false;
      }
    }
    if (!ok) return false;
    // Each claim through the line rule, as the Schedule A page takes it; the
    // pass then recomputes the floored lines and the totals.
    for (int line = 1; line <= 11; ++line) ApplyScheduleALine(rec_, line);
    ComputeEstimate(rec_);
    if (hasCaseId_) PutText(buffer_, reader_[caseIdColumn_].text);
    PutResults(buffer_, rec_);
    return true;
  }

  // Stores one value; an empty value keeps the start value.
  const char* Take(const Column& col, std::string_view text) {
    switch (col.kind) {
      case Kind::kCaseId:
      case Kind::kText:
        return nullptr;  // copied or not used by the estimate
      case Kind::kStatus:
        return ReadCode(text, "SMPHQ", "not one of S M P H Q", rec_.fieldText[col.field]);
      case Kind::kOwner:
        return ReadCode(text, "TS", "not T or S", rec_.fieldText[col.field]);
      case Kind::kYesNo:
        return ReadCode(text, "YN", "not Y or N", rec_.fieldText[col.field]);
      case Kind::kNumber: {
        int32_t v = 0;
        const char* why = ReadNumber(text, v);
        if (why) return why;
        if (v < col.lo || v > col.hi) return RangeText(col);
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

  void Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }

  int Finish(int status) {
    Flush();
    out_.flush();
    if (!out_) {
      err_ << "est1040 estimate: the output could not be written\n";
      return 1;
    }
    return status;
  }

  CsvReader reader_;
  std::ostream& out_;
  std::ostream& err_;
  ClientRecord rec_;
  std::vector<Column> columns_;
  std::vector<std::string> names_;
  bool hasCaseId_ = false;
  size_t caseIdColumn_ = 0;
  std::string buffer_;
};

}  // namespace

int RunEstimateStream(std::istream& in, std::ostream& out, std::ostream& err) {
  return EstimateBatch(in, out, err).Run();
}

int RunEstimateCommand(const std::vector<std::string>& args) {
  if (args.size() > 1) {
    std::cerr << "usage: est1040 estimate [FILE]\n";
    return 2;
  }
  if (args.empty() || args[0] == "-") return RunEstimateStream(std::cin, std::cout, std::cerr);
  std::ifstream file(args[0], std::ios::binary);
  if (!file) {
    std::cerr << "est1040 estimate: cannot open " << args[0] << ": " << std::strerror(errno)
              << '\n';
    return 2;
  }
  return RunEstimateStream(file, std::cout, std::cerr);
}

}  // namespace est
