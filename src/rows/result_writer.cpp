#include "rows/result_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "fast/digits.h"
#include "names/clients_file.h"
#include "platform/float_text.h"

namespace est {

void OutBuffer::Append(std::string_view text) {
  if (text.empty()) return;
  char* p = Reserve(text.size());
  std::memcpy(p, text.data(), text.size());
  size_ += text.size();
}

void OutBuffer::Grow(size_t n) {
  const size_t cap = std::max({cap_ * 2, size_ + n, size_t{1} << 16});
  std::unique_ptr<char[]> data(new char[cap]);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  cap_ = cap;
}

namespace {

using namespace field;

// The output columns after CaseId, in order: the one list from which both
// the header and every row are written.
struct ResultColumn {
  enum Kind { kWide, kNarrow, kRate, kCareRate, kStatus, kAllowable, kClaimedTotal };
  std::string_view name;
  Kind kind;
  int32_t EstimateResults::*wide = nullptr;
  int16_t EstimateResults::*narrow = nullptr;
  float EstimateResults::*rate = nullptr;
  int line = 0;  // the field of an allowable amount
};

constexpr ResultColumn Wide(std::string_view name, int32_t EstimateResults::*m) {
  return {name, ResultColumn::kWide, m};
}
constexpr ResultColumn Narrow(std::string_view name, int16_t EstimateResults::*m) {
  return {name, ResultColumn::kNarrow, nullptr, m};
}
constexpr ResultColumn Rate(std::string_view name, float EstimateResults::*m) {
  return {name, ResultColumn::kRate, nullptr, nullptr, m};
}
constexpr ResultColumn CareRate(std::string_view name, float EstimateResults::*m) {
  return {name, ResultColumn::kCareRate, nullptr, nullptr, m};
}
constexpr ResultColumn Allowable(std::string_view name, int line) {
  return {name, ResultColumn::kAllowable, nullptr, nullptr, nullptr, line};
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
    CareRate("CareRate", &R::CareRate),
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
    Rate("WithholdingRate", &R::WithholdingRate),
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

// The most bytes the values of a row and their separators take: a float's
// shortest form (nine digits, a sign, a point and an exponent such as
// "e-38") and its comma 16, a 16-bit number 7, any other (the quoted
// status label too) 12.
constexpr size_t WidestRow() {
  size_t n = 0;
  for (const ResultColumn& c : kResultColumns)
    n += c.kind == ResultColumn::kRate || c.kind == ResultColumn::kCareRate ? 16
         : c.kind == ResultColumn::kNarrow                                  ? 7
                                                                            : 12;
  return n;
}

// Room enough for any result row after CaseId.
constexpr size_t kLongestRow = 1024;
static_assert(kLongestRow >= WidestRow(), "a result row may pass the room reserved for it");

// A result and its separator. Half the results of a client are 0; each
// column's test of it is a branch of its own, which follows that column's
// habit.
[[gnu::always_inline]] inline char* PutInt(char* p, int32_t v) {
  if (v == 0) {
    std::memcpy(p, "0,", 2);
    return p + 2;
  }
  p = fast::PutWhole(p, v);
  *p++ = ',';
  return p;
}

// The shortest decimal that reads back as the same binary32 (the row's
// room holds kFloatTextRoom more than any takes).
inline char* PutRate(char* p, float v) {
  p = ShortestFloatText(p, v);
  *p++ = ',';
  return p;
}

// The care credit's rate takes one of eleven values, each copied from its
// text: writing a float's shortest form is a good part of a row's cost.
struct RateText {
  float value;
  std::string_view text;
};
constexpr RateText kCareRateTexts[] = {
    {0.30f, "0.3,"},  {0.29f, "0.29,"}, {0.28f, "0.28,"}, {0.27f, "0.27,"},
    {0.26f, "0.26,"}, {0.25f, "0.25,"}, {0.24f, "0.24,"}, {0.23f, "0.23,"},
    {0.22f, "0.22,"}, {0.21f, "0.21,"}, {0.20f, "0.2,"},
};
inline char* PutCareRate(char* p, float v) {
  // The entry that a rate of 0.30 less a hundredth a step would be.
  const float steps = (0.3005f - v) * 100.0f;
  if (steps >= 0.0f && steps < static_cast<float>(std::size(kCareRateTexts))) {
    const RateText& t = kCareRateTexts[static_cast<size_t>(steps)];
    if (t.value == v) return std::copy(t.text.begin(), t.text.end(), p);
  }
  return PutRate(p, v);
}

// One column of the results and its separator.
template <size_t I>
inline char* PutColumn(char* p, const ClientRecord& rec) {
  constexpr ResultColumn c = kResultColumns[I];
  if constexpr (c.kind == ResultColumn::kWide) {
    return PutInt(p, rec.results.*c.wide);
  } else if constexpr (c.kind == ResultColumn::kNarrow) {
    return PutInt(p, rec.results.*c.narrow);
  } else if constexpr (c.kind == ResultColumn::kRate) {
    return PutRate(p, rec.results.*c.rate);
  } else if constexpr (c.kind == ResultColumn::kCareRate) {
    return PutCareRate(p, rec.results.*c.rate);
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
inline char* PutColumns(char* p, const ClientRecord& rec, std::index_sequence<I...>) {
  ((p = PutColumn<I>(p, rec)), ...);
  return p;
}

// The CaseId as it came, quoted only when it has to be.
char* PutCaseId(char* p, const InputRow& row) {
  const std::string_view caseId = row.caseId;
  bool plain = true;
  if (row.caseIdQuoted)  // an unquoted one is plain, or its row was refused
    for (char ch : caseId) plain = plain && !CsvSpecial(ch);
  if (!plain) *p++ = '"';
  std::memcpy(p, caseId.data(), caseId.size());
  p += caseId.size();
  if (!plain) *p++ = '"';
  *p++ = ',';
  return p;
}

}  // namespace

std::string ResultWriter::HeaderLine() const {
  std::string h = withCaseId_ ? "CaseId," : "";
  for (const ResultColumn& c : kResultColumns) h.append(c.name).push_back(',');
  h.back() = '\n';
  return h;
}

void ResultWriter::PutRow(OutBuffer& out, const InputRow& row, const ClientRecord& estimated) {
  PutRow(out, row, estimated, {}, {});
}

std::string ResultWriter::HeaderLine(std::string_view lead, std::string_view tail) const {
  std::string h = HeaderLine();
  h.insert(withCaseId_ ? std::string_view("CaseId,").size() : 0, lead);
  if (!tail.empty()) h.insert(h.size() - 1, std::string(",").append(tail));
  return h;
}

void ResultWriter::PutRow(OutBuffer& out, const InputRow& row, const ClientRecord& estimated,
                          std::string_view lead, std::string_view tail) {
  char* p = out.Reserve(kLongestRow + row.caseId.size() + lead.size() + tail.size() + 4);
  if (withCaseId_) p = PutCaseId(p, row);
  p = std::copy(lead.begin(), lead.end(), p);
  p = PutColumns(p, estimated, std::make_index_sequence<std::size(kResultColumns)>());
  if (tail.empty()) {
    p[-1] = '\n';
  } else {
    p = std::copy(tail.begin(), tail.end(), p);
    *p++ = '\n';
  }
  out.CommitTo(p);
}

}  // namespace est
