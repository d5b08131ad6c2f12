#include "tools/estimate_rows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "estimate/estimate.h"
#include "textout/copy_text.h"
#include "textout/decimal_text.h"
#include "tools/float_text.h"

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

// The most columns a header may have.
constexpr size_t kMostColumns = 64;

constexpr std::string_view kCaseId = "CaseId";

constexpr const char* RangeText(int32_t hi) {
  switch (hi) {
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

// A column of one-letter codes; the first is the start value.
constexpr ValueRule Codes(int k, InputKind kind, std::string_view codes, const char* why) {
  ValueRule rule{k, kind};
  rule.startCode = codes[0];
  for (char c : codes) rule.codes |= 1u << (c - 'A');
  rule.rangeText = why;
  return rule;
}

// How the values of input field k (1 to 51) are read, as the form's
// templates limit them.
constexpr ValueRule RuleFor(int k) {
  if (k <= ClientSsn) return {k, InputKind::kText};
  if (k == FilingStatus) return Codes(k, InputKind::kStatus, "SMPHQ", "not one of S M P H Q");
  if (IsOwnerFlag(k)) return Codes(k, InputKind::kOwner, "TS", "not T or S");
  if (k == ChildBorn1993) return Codes(k, InputKind::kYesNo, "NY", "not Y or N");
  ValueRule rule{k, InputKind::kNumber};
  rule.hi = k == Blind65Count                           ? 4
            : k == TotalDependents                      ? 9
            : (k == EicChildren || k == CareDependents) ? 2
                                                        : 99999;
  if (k == BusinessIncome) {
    rule.lo = -99999;
    rule.hi = 999999;
  }
  rule.rangeText = RangeText(rule.hi);
  return rule;
}

// The column of an input field's name.
bool ColumnFor(std::string_view name, InputColumn& col) {
  col = InputColumn{};
  col.name = name;
  if (name == kCaseId) {
    col.kind = InputKind::kCaseId;
    return true;
  }
  for (int k = 1; k <= kLastScheduleA; ++k) {
    if (Name(k) != name) continue;
    static_cast<ValueRule&>(col) = RuleFor(k);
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
    Rate("CareRate", &R::CareRate),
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

// Room enough for any result row after CaseId.
constexpr size_t kLongestRow = 1024;

// A result and its separator. Half the results of a client are 0; each
// column's test of it is a branch of its own, which follows that column's
// habit.
[[gnu::always_inline]] inline char* PutInt(char* p, int32_t v) {
  if (v == 0) {
    std::memcpy(p, "0,", 2);
    return p + 2;
  }
  p = decimal::PutWhole(p, v);
  *p++ = ',';
  return p;
}

// The shortest decimal that reads back as the same binary32.
inline char* PutRate(char* p, float v) {
  p = PutShortest(p, v);
  *p++ = ',';
  return p;
}

// The texts of the rates of a column that takes few values (the care rate
// is one of eleven): its conversion is the costliest of a row, and kept, it
// is part of what reaches the one-core rate of the tool.
class RateTexts {
 public:
  char* Put(char* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    size_t k = 0;
    while (k < used_ && cache_[k].bits != bits) ++k;
    if (k == used_) {
      if (used_ < cache_.size()) {
        ++used_;
      } else {
        k = next_;  // full: the oldest text makes room
        next_ = (next_ + 1) % cache_.size();
      }
      Entry& e = cache_[k];
      e.length = static_cast<uint8_t>(PutShortest(e.text, v) - e.text);
      e.bits = bits;
    }
    const Entry& e = cache_[k];
    std::memcpy(p, e.text, sizeof e.text);  // a fixed size: no library call
    p += e.length;
    *p++ = ',';
    return p;
  }

 private:
  struct Entry {
    uint32_t bits = 0;
    uint8_t length = 0;
    char text[24];
  };
  std::array<Entry, 16> cache_{};
  size_t used_ = 0, next_ = 0;
};

// One column of the results and its separator.
template <size_t I>
inline char* PutColumn(char* p, const ClientRecord& rec, RateTexts& careRates) {
  constexpr ResultColumn c = kResultColumns[I];
  if constexpr (c.kind == ResultColumn::kWide) {
    return PutInt(p, rec.results.*c.wide);
  } else if constexpr (c.kind == ResultColumn::kNarrow) {
    return PutInt(p, rec.results.*c.narrow);
  } else if constexpr (c.kind == ResultColumn::kRate) {
    if constexpr (c.rate == &EstimateResults::CareRate)
      return careRates.Put(p, rec.results.*c.rate);
    else
      return PutRate(p, rec.results.*c.rate);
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
inline char* PutColumns(char* p, const ClientRecord& rec, RateTexts& careRates,
                        std::index_sequence<I...>) {
  ((p = PutColumn<I>(p, rec, careRates)), ...);
  return p;
}

// The characters that end or disturb a plain value: separator, line ends, quote.
constexpr auto kSpecial = [] {
  std::array<bool, 256> special{};
  special[','] = special['\n'] = special['\r'] = special['"'] = true;
  return special;
}();

inline bool Special(char c) { return kSpecial[static_cast<unsigned char>(c)]; }
inline bool EndsValue(char c) { return c == ',' || c == '\n' || c == '\r'; }

// For each byte value, the places of its set bits from the lowest (then
// 0s), and how many there are: a record's value ends, eight bytes of its
// mask at a time.
constexpr auto kBitPlaces = [] {
  std::array<std::array<uint8_t, 8>, 256> places{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned i = 0, n = 0; i < 8; ++i)
      if (b >> i & 1) places[b][n++] = static_cast<uint8_t>(i);
  return places;
}();
constexpr auto kBitCount = [] {
  std::array<uint8_t, 256> count{};
  for (unsigned b = 0; b < 256; ++b) count[b] = static_cast<uint8_t>(std::popcount(b));
  return count;
}();

// The shape of a record that starts at `p`: bit i of each word for its
// byte 64 * word + i. Found sixteen bytes at a time with no test that
// depends on the bytes, so that the values' ends are known before any
// value is read: a value then need not wait for the end of the one before,
// which would make a chain of every byte of the record.
struct RecordShape {
  static constexpr size_t kWords = 8;  // records of up to 512 bytes
  uint64_t quotes[kWords];
  uint64_t ends[kWords];  // separators and line ends outside quotes, up to the first line end
  size_t words = 0;       // the words in use
  size_t lineEnd = 0;     // where the first line end outside quotes lies
};

// The value ends (separators and line ends), quotes and line ends among
// the 64 bytes at p.
inline void ByteClasses(const char* p, uint64_t& ends, uint64_t& quotes, uint64_t& lineEnds) {
  ends = quotes = lineEnds = 0;
#if defined(__SSE2__)
  for (int i = 0; i < 4; ++i) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto is = [&w](char c) { return _mm_cmpeq_epi8(w, _mm_set1_epi8(c)); };
    const auto bits = [](__m128i m) {
      return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
    };
    const __m128i line = _mm_or_si128(is('\n'), is('\r'));
    ends |= bits(_mm_or_si128(line, is(','))) << (16 * i);
    quotes |= bits(is('"')) << (16 * i);
    lineEnds |= bits(line) << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    lineEnds |= p[i] == '\n' || p[i] == '\r' ? bit : 0;
    ends |= p[i] == ',' || p[i] == '\n' || p[i] == '\r' ? bit : 0;
    quotes |= p[i] == '"' ? bit : 0;
  }
#endif
}

// The shape of the record at p, when its line end lies in the first 512
// bytes with 8 bytes more before `view` (room for eight-byte reads) and no
// line end lies inside quotes before it; else false.
inline bool FindShape(const char* p, const char* view, RecordShape& shape) {
  uint64_t open = 0;  // all ones while a quote is open
  for (size_t w = 0; w < RecordShape::kWords; ++w) {
    const char* const at = p + 64 * w;
    if (view - at < 64 + 8) return false;
    uint64_t ends, quotes, lineEnds;
    ByteClasses(at, ends, quotes, lineEnds);
    // Bit i of `inside`: an odd number of quotes up to byte i, so byte i
    // is inside quotes (or is the one that opens them).
    uint64_t inside = quotes;
    for (int shift = 1; shift < 64; shift *= 2) inside ^= inside << shift;
    inside ^= open;
    open = static_cast<uint64_t>(static_cast<int64_t>(inside) >> 63);
    shape.quotes[w] = quotes;
    shape.ends[w] = ends & ~inside;
    const uint64_t outside = lineEnds & ~inside;
    if (outside == 0) {
      if (lineEnds) return false;  // a line end inside quotes: the general reader counts it
      continue;
    }
    const unsigned at_bit = static_cast<unsigned>(std::countr_zero(outside));
    if (lineEnds & inside & ((uint64_t{1} << at_bit) - 1)) return false;
    const uint64_t upTo = ~uint64_t{0} >> (63 - at_bit);  // bits up to the line end
    shape.quotes[w] &= upTo;
    shape.ends[w] &= upTo;
    shape.words = w + 1;
    shape.lineEnd = 64 * w + at_bit;
    return true;
  }
  return false;
}

constexpr const char* kNotClosed = "quoted value not closed before the end of the input";
constexpr const char* kQuoteInside = "quote inside an unquoted value";
constexpr const char* kTextAfter = "text after the closing quote";
constexpr const char* kNotNumber = "not a whole number";

// Where a record is read. Its bytes may not pass `view` (the record bound);
// `dataEnd` is the end of what is held, which a CR may look past the view
// into for its LF. `atEnd`: the view ends where the input does.
struct Cursor {
  const char* p;
  const char* view;
  const char* dataEnd;
  bool atEnd;
  bool inputEnded;
  long lines = 0;  // line ends passed inside the record
};

// The LFs in [p, end).
long LineEnds(const char* p, const char* end) {
  long n = 0;
  while (const void* lf = std::memchr(p, '\n', static_cast<size_t>(end - p))) {
    ++n;
    p = static_cast<const char*>(lf) + 1;
  }
  return n;
}

// One value at c.p, whatever its column: on return c.p is at the byte after
// it (a separator, a line end, or the end of the input). False when the
// value does not end inside the view. `text` (if given) receives the value
// as written, its quotes undone (doubled quotes kept in `scratch`); `raw`
// the bytes as they stand.
bool ScanValue(Cursor& c, const char*& error, std::string_view* text, std::string& scratch,
               std::string_view* raw = nullptr, bool* quoted = nullptr) {
  const char* const start = c.p;
  const char* const end = c.view;
  const char* i = start;
  if (i < end && *i == '"') {
    const char* from = ++i;
    bool doubled = false;
    long lines = 0;
    for (;;) {
      const void* quote = std::memchr(i, '"', static_cast<size_t>(end - i));
      const char* const upTo = quote ? static_cast<const char*>(quote) : end;
      lines += LineEnds(i, upTo);
      i = upTo;
      if (i == end) {
        if (!c.atEnd) return false;
        error = kNotClosed;
        break;
      }
      if (i + 1 == end && !c.atEnd) return false;  // doubled or closing: not known yet
      if (i + 1 < end && i[1] == '"') {
        doubled = true;
        i += 2;
        continue;
      }
      break;
    }
    const char* stop = i;
    if (i < end) ++i;  // the closing quote
    c.lines += lines;
    if (text) {
      *text = std::string_view(from, static_cast<size_t>(stop - from));
      if (doubled) {
        scratch.clear();
        for (const char* k = from; k < stop; ++k) {
          scratch.push_back(*k);
          if (*k == '"') ++k;  // the second of a pair
        }
        *text = scratch;
      }
    }
    // After the closing quote only a separator may follow.
    while (i < end && !EndsValue(*i)) {
      if (!error) error = kTextAfter;
      ++i;
    }
    if (quoted) *quoted = true;
  } else {
    while (i < end && !Special(*i)) ++i;
    // A quote inside the value is noted and passed over.
    while (i < end && *i == '"') {
      error = kQuoteInside;
      ++i;
      while (i < end && !Special(*i)) ++i;
    }
    if (text) *text = std::string_view(start, static_cast<size_t>(i - start));
    if (quoted) *quoted = false;
  }
  if (i == end && !c.atEnd) return false;
  if (raw) *raw = std::string_view(start, static_cast<size_t>(i - start));
  c.p = i;
  return true;
}

// After a value: false at the end of the record (its line end passed), true
// before the next value. `complete` is cleared when a CR ends what is held
// and its LF may follow.
bool NextValue(Cursor& c, bool& complete) {
  complete = true;
  if (c.p == c.view) return false;  // the end of the input
  const char ch = *c.p++;
  if (ch == ',') return true;
  if (ch == '\r') {
    if (c.p < c.dataEnd) {
      if (*c.p == '\n') ++c.p;
    } else if (!c.inputEnded) {
      complete = false;
      return false;
    }
  }
  ++c.lines;
  return false;
}

// Empty lines before a record; false when a CR ends what is held and its LF
// may follow.
bool SkipEmptyLines(const char*& p, const char* end, bool inputEnded, long& lines) {
  while (p < end) {
    if (*p == '\n') {
      ++lines;
      ++p;
    } else if (*p == '\r') {
      if (p + 1 < end) {
        p += p[1] == '\n' ? 2 : 1;
      } else if (inputEnded) {
        ++p;
      } else {
        return false;
      }
      ++lines;
    } else {
      break;
    }
  }
  return true;
}

// Passes over a record that is too long: quotes toggle, and the first line
// end outside them ends it. False when it does not end inside what is held.
bool SkipLongRecord(const char*& p, const char* end, bool inputEnded, bool& quoted, long& lines) {
  for (; p < end; ++p) {
    const char ch = *p;
    if (ch == '"') {
      quoted = !quoted;
    } else if (ch == '\n') {
      ++lines;
      if (!quoted) {
        ++p;
        return true;
      }
    } else if (ch == '\r' && !quoted) {
      if (p + 1 < end) {
        ++lines;
        p += p[1] == '\n' ? 2 : 1;
        return true;
      }
      if (!inputEnded) return false;  // the CR stays for what follows
      ++lines;
      ++p;
      return true;
    }
  }
  return inputEnded;
}

// The view of a record starting at `p`: at most the record bound.
Cursor CursorAt(const char* p, const char* end, bool inputEnded) {
  const char* view = end - p > static_cast<ptrdiff_t>(kRecordBound) ? p + kRecordBound : end;
  return Cursor{p, view, end, inputEnded && view == end, inputEnded};
}

// Whether a value of `size` bytes that starts with `first` is one of the
// column's codes: one letter, in either case; an empty value stands for the
// start code. `code` receives the letter in upper case. The one rule of
// codes: the general reader takes it value by value, and the plain rows
// through each column's table of it.
inline bool IsCode(const ValueRule& col, char first, size_t size, char& code) {
  const char c = size == 0 ? col.startCode : first;
  // Only a letter lands in A to Z with its lower-case bit cleared.
  const auto upper = static_cast<unsigned char>(static_cast<unsigned char>(c) & ~0x20u);
  const unsigned index = upper - unsigned{'A'};
  code = static_cast<char>(upper);
  return (size <= 1) & (index < 26) & static_cast<bool>(col.codes >> (index % 32) & 1u);
}

// A code stored, or why it is refused.
inline const char* StoreCode(const ValueRule& col, std::string_view text, ClientRecord& rec) {
  char c;
  if (!IsCode(col, text.empty() ? '\0' : text[0], text.size(), c)) return col.rangeText;
  // Written in place: the common case needs no library call.
  std::string& code = rec.fieldText[col.field];
  if (code.size() == 1)
    code[0] = c;
  else
    code.assign(1, c);
  return nullptr;
}

// The number reader of the general path (plain records read their digits
// eight at a time): an optional "-" and digits
// at `p`, read by value (leading zeros allowed); a value past 32 bits is
// held at the nearest limit, out of every range. Where the digits stop, or
// nullptr when there are none.
inline const char* ReadWhole(const char* p, const char* end, int32_t& v) {
  const auto [stop, ec] = std::from_chars(p, end, v);
  if (ec == std::errc::invalid_argument) return nullptr;
  if (ec == std::errc::result_out_of_range)
    v = *p == '-' ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  return stop;
}

inline const char* StoreNumber(const ValueRule& col, int32_t v, ClientRecord& rec) {
  if (v < col.lo || v > col.hi) return col.rangeText;
  rec.fieldValue[col.field] = v;
  return nullptr;
}

}  // namespace

struct RowEstimator::State {
  State(const RowLayout& l, const ClientRowHandler* handler)
      : layout(l), onRow(handler), errors(l.columns.size()), texts(l.columns.size()) {
    InitialiseRecord(rec);
    for (const InputColumn& col : layout.columns) {
      const auto n = static_cast<uint32_t>(&col - layout.columns.data());
      switch (col.kind) {
        case InputKind::kNumber:
          numberRules[n] = {col.field, col.lo, col.hi};
          numberMask |= uint64_t{1} << n;
          if (col.lo < 0) signedMask |= uint64_t{1} << n;
          break;
        case InputKind::kStatus:
        case InputKind::kOwner:
        case InputKind::kYesNo:
          StoreCode(col, {}, rec);  // one character from now on, written in place
          codeColumns.push_back(CodeColumn::For(col, n));
          break;
        case InputKind::kText:
          break;
        case InputKind::kCaseId:
          caseIdColumn = n;
          break;
      }
    }
    blankValues = rec.fieldValue;
  }

  struct ValueErrors {
    const char* read;   // the value could not be read as written
    const char* value;  // it was read but is not a value of its column
  };

  // Reads one value of column `col` and stores it in the record; the fast
  // paths convert a plain number or code while its end is found.
  // `e` is clear on entry.
  bool TakeValue(const InputColumn& col, Cursor& c, ValueErrors& e) {
    const char* p = c.p;
    const char* end = c.view;
    switch (col.kind) {
      case InputKind::kNumber: {
        if (p < end && EndsValue(*p)) {
          rec.fieldValue[col.field] = 0;  // empty: the start value
          return true;
        }
        int32_t v = 0;
        const char* stop = ReadWhole(p, end, v);
        if (stop && stop < end && EndsValue(*stop)) {
          c.p = stop;
          e.value = StoreNumber(col, v, rec);
          return true;
        }
        std::string_view text;
        if (!ScanValue(c, e.read, &text, scratch)) return false;
        if (e.read) return true;
        if (text.empty()) {
          rec.fieldValue[col.field] = 0;
          return true;
        }
        const char* tend = text.data() + text.size();
        e.value = ReadWhole(text.data(), tend, v) == tend ? StoreNumber(col, v, rec) : kNotNumber;
        return true;
      }
      case InputKind::kStatus:
      case InputKind::kOwner:
      case InputKind::kYesNo: {
        if (p < end && EndsValue(*p)) {
          e.value = StoreCode(col, {}, rec);
          return true;
        }
        if (end - p >= 2 && EndsValue(p[1]) && *p != '"') {
          c.p = p + 1;
          e.value = StoreCode(col, std::string_view(p, 1), rec);
          return true;
        }
        std::string_view text;
        if (!ScanValue(c, e.read, &text, scratch)) return false;
        if (!e.read) e.value = StoreCode(col, text, rec);
        return true;
      }
      case InputKind::kCaseId:
        if (onRow) return KeepText(c, e, col);
        {
          bool quoted = false;
          if (!ScanValue(c, e.read, nullptr, scratch, &caseId, &quoted)) return false;
          if (quoted && !e.read) caseId = caseId.substr(1, caseId.size() - 2);
          caseIdQuoted = quoted;
        }
        return true;
      case InputKind::kText:
        if (onRow) return KeepText(c, e, col);
        return ScanValue(c, e.read, nullptr, scratch);
    }
    return true;
  }

  // A text kept as written (its quotes undone) for the row handler.
  bool KeepText(Cursor& c, ValueErrors& e, const InputColumn& col) {
    std::string_view text;
    if (!ScanValue(c, e.read, &text, scratch)) return false;
    texts[static_cast<size_t>(&col - layout.columns.data())].assign(text);
    return true;
  }

  // The good row given to the handler, in place of its estimate.
  void HandRow(long line, long firstLine, SpanResult& r) {
    ClientRow row{rec, {}, {}, firstLine + line + 1};
    for (size_t i = 0; i < layout.columns.size(); ++i) {
      const InputColumn& col = layout.columns[i];
      if (col.kind == InputKind::kText) row.identity[col.field] = texts[i];
      if (col.kind == InputKind::kCaseId) row.caseId = texts[i];
    }
    const std::string why = (*onRow)(row);
    if (!why.empty()) Note(r, line, why);
  }

  // A record whose every value is plain and good, read from its shape:
  // the values stored and `at` moved to its line end. False for any other
  // record (a value to be read the general way, a refused value, a record
  // that is short or long, or not yet wholly in the view), which the
  // general reader then reads whole: a row it estimates has stored every
  // value again, whatever was stored here. Each kind of column has
  // a loop of its own with no test that depends on the values, for the
  // one-core rate of the tool.
  bool ReadPlainRecord(const char*& at, const char* view) {
    if (onRow) return false;  // the handler takes the texts as written
    RecordShape shape;
    if (!FindShape(at, view, shape)) return false;
    const char* const row = at;
    const size_t columns = layout.columns.size();
    // starts[n] is where value n starts, starts[n + 1] one past its end
    // (a separator, or the line end for the last). Found a byte of the
    // ends' mask at a time from a table, with no loop whose length depends
    // on the record. Bit n of `filled` for a value that is not empty.
    uint16_t starts[64 * RecordShape::kWords + 16];
    size_t found = 0;
    starts[0] = 0;
#if defined(__SSE2__)
    __m128i place = _mm_set1_epi16(1);  // one past the byte that a mask byte begins at
    for (size_t w = 0; w < shape.words; ++w) {
      for (unsigned k = 0; k < 64; k += 8) {
        const auto byte = static_cast<uint8_t>(shape.ends[w] >> k);
        const __m128i bits =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kBitPlaces[byte].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(starts + 1 + found),
                         _mm_add_epi16(_mm_unpacklo_epi8(bits, _mm_setzero_si128()), place));
        found += kBitCount[byte];
        place = _mm_add_epi16(place, _mm_set1_epi16(8));
      }
    }
#else
    for (size_t w = 0; w < shape.words; ++w)
      for (uint64_t bits = shape.ends[w]; bits != 0; bits &= bits - 1)
        starts[++found] = static_cast<uint16_t>(64 * w + std::countr_zero(bits) + 1);
#endif
    if (found != columns) return false;  // a short or long record
    uint64_t filled = 0;
    for (size_t n = 1; n <= 8; ++n) starts[found + n] = starts[found];  // read, not used
#if defined(__SSE2__)
    for (size_t n = 0; n < columns; n += 8) {
      const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + n));
      const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(starts + n + 1));
      const __m128i full = _mm_cmpgt_epi16(_mm_sub_epi16(to, from), _mm_set1_epi16(1));
      const auto bits = _mm_movemask_epi8(_mm_packs_epi16(full, _mm_setzero_si128()));
      filled |= static_cast<uint64_t>(static_cast<unsigned>(bits)) << n;
    }
#else
    for (size_t n = 0; n < columns; ++n)
      filled |= static_cast<uint64_t>(starts[n + 1] - starts[n] > 1) << n;
#endif
    // The numbers: an empty one keeps its start value, 0, from the reset.
    // Those that may be negative have a loop of their own.
    rec.fieldValue = blankValues;
    uint64_t bad = 0;
    const auto digitsAt = [&bad, row](uint32_t start, uint32_t length) {
      const uint64_t values = decimal::DigitValues(decimal::Load8(row + start));
      const uint64_t digits = decimal::Leading(values, length & 7);
      bad |= decimal::NotDigits(digits) | (length >> 3);  // 8 or more are refused
      return decimal::DigitsNumber(digits);
    };
    for (uint64_t todo = filled & numberMask & ~signedMask; todo != 0; todo &= todo - 1) {
      const size_t n = static_cast<size_t>(std::countr_zero(todo));
      const NumberRule& col = numberRules[n];
      const uint32_t v = digitsAt(starts[n], starts[n + 1] - starts[n] - 1u);
      bad |= v > static_cast<uint32_t>(col.hi);
      rec.fieldValue[col.field] = static_cast<int32_t>(v);
    }
    for (uint64_t todo = filled & signedMask; todo != 0; todo &= todo - 1) {
      const size_t n = static_cast<size_t>(std::countr_zero(todo));
      const NumberRule& col = numberRules[n];
      const uint32_t minus = row[starts[n]] == '-';
      const uint32_t length = starts[n + 1] - starts[n] - 1u - minus;
      const auto magnitude = static_cast<int32_t>(digitsAt(starts[n] + minus, length));
      const int32_t v = minus ? -magnitude : magnitude;
      bad |= (minus & (length == 0)) | (v < col.lo) | (v > col.hi);
      rec.fieldValue[col.field] = v;
    }
    // The codes, by their columns' tables of the one rule. A refused one
    // is stored too: its row is then read again the general way.
    for (const CodeColumn& col : codeColumns) {
      const char code = col.codeOf[static_cast<unsigned char>(row[starts[col.n]])];
      bad |= (code == 0) | (starts[col.n + 1] - starts[col.n] > 2);  // one letter at most
      rec.fieldText[col.field][0] = code;  // one character, as the constructor left it
    }
    // Quotes only as the first and last byte of a value. The quotes inside
    // a value are even in number, as its end lies outside them, so a value
    // then has none, or is quoted whole: a text, as a number's digits and a
    // code's letter let no quote pass. The identity texts are not read;
    // CaseId is only copied.
    for (size_t w = 0; w < shape.words; ++w) {
      const uint64_t before = w > 0 ? shape.ends[w - 1] >> 63 : 1;  // the record starts a value
      const uint64_t after = w + 1 < shape.words ? shape.ends[w + 1] << 63 : 0;
      const uint64_t firsts = shape.ends[w] << 1 | before;
      const uint64_t lasts = shape.ends[w] >> 1 | after;
      bad |= shape.quotes[w] & ~(firsts | lasts);
    }
    if (layout.hasCaseId) {
      const uint32_t start = starts[caseIdColumn], end = starts[caseIdColumn + 1] - 1u;
      caseIdQuoted = row[start] == '"';
      caseId = caseIdQuoted ? std::string_view(row + start + 1, end - start - 2)
                            : std::string_view(row + start, end - start);
    }
    if (bad) return false;
    at = row + shape.lineEnd;
    return true;
  }

  // One record at c.p: false when it does not end inside the view. The
  // errors are cleared only after a row that had some.
  bool ReadRecord(Cursor& c, size_t& count, bool& clean) {
    const size_t columns = layout.columns.size();
    if (errorsSet) {
      std::fill(errors.begin(), errors.end(), ValueErrors{nullptr, nullptr});
      errorsSet = false;
    }
    size_t n = 0;
    bool ok = true;
    if (ReadPlainRecord(c.p, c.view)) {
      bool complete;
      NextValue(c, complete);
      count = columns;
      clean = true;
      return complete;
    }
    for (;;) {
      if (n < columns) {
        ValueErrors& e = errors[n];
        const bool ended = TakeValue(layout.columns[n], c, e);
        if (e.read || e.value) {  // also when the value has not ended yet
          ok = false;
          errorsSet = true;
        }
        if (!ended) break;
        ++n;
      } else {
        const char* unused = nullptr;
        if (!ScanValue(c, unused, nullptr, scratch)) break;
        ++n;
      }
      bool complete;
      if (NextValue(c, complete)) continue;
      count = n;
      clean = ok;
      return complete;
    }
    count = n;
    clean = ok;
    return false;
  }

  void Note(SpanResult& r, long line, std::string text) {
    r.messages.push_back({line, std::move(text)});
    r.badRows = true;
  }

  // A record read whole: estimated and written, or skipped with its reasons.
  void Finish(size_t count, bool clean, long line, long firstLine, SpanResult& r) {
    const size_t columns = layout.columns.size();
    if (count != columns) {
      // A quote left open explains a short row better than the count does.
      for (size_t i = 0; i < count && i < columns; ++i)
        if (errors[i].read)
          Note(r, line, "column " + layout.columns[i].name + ": " + errors[i].read);
      Note(r, line,
           std::to_string(count) + (count == 1 ? " value" : " values") + " where the header has " +
               std::to_string(columns));
      return;
    }
    if (!clean) {
      for (size_t i = 0; i < columns; ++i) {
        const char* why = errors[i].read ? errors[i].read : errors[i].value;
        if (why) Note(r, line, "column " + layout.columns[i].name + ": " + why);
      }
      return;
    }
    if (onRow) return HandRow(line, firstLine, r);
    // Each claimed line through the line rule, as the Schedule A page takes
    // it; the pass then recomputes the floored lines and the totals. With the
    // results cleared the total income is 0, at which the rule allows each
    // claim as it stands; a line without a column claims 0, and so allows 0.
    rec.results = EstimateResults{};
    std::copy(rec.fieldValue.begin() + kFirstScheduleA, rec.fieldValue.begin() + kLastScheduleA + 1,
              rec.allowable.begin() + kFirstScheduleA);
    ComputeEstimate(rec);
    char* p = r.out.Reserve(kLongestRow + caseId.size() + 3);
    if (layout.hasCaseId) p = PutCaseId(p);
    p = PutColumns(p, rec, careRates, std::make_index_sequence<std::size(kResultColumns)>());
    p[-1] = '\n';
    r.out.CommitTo(p);
  }

  // The CaseId as it came, quoted only when it has to be.
  char* PutCaseId(char* p) {
    bool plain = true;
    if (caseIdQuoted)  // an unquoted one is plain, or its row was refused
      for (char ch : caseId) plain = plain && !Special(ch);
    if (!plain) *p++ = '"';
    // A case id is mostly a date and time, or a code: short.
    if (caseId.size() <= 16)
      CopyShort(p, caseId.data(), caseId.size());
    else
      std::memcpy(p, caseId.data(), caseId.size());
    p += caseId.size();
    if (!plain) *p++ = '"';
    *p++ = ',';
    return p;
  }

  const RowLayout& layout;
  const ClientRowHandler* onRow;
  ClientRecord rec;
  std::vector<ValueErrors> errors;
  bool errorsSet = false;          // some of `errors` are set
  std::vector<std::string> texts;  // for the handler: each text column's value
  std::string scratch;
  RateTexts careRates;
  std::string_view caseId;  // the value's bytes, its quotes removed (doubled kept)
  bool caseIdQuoted = false;
  // The columns of each kind, for ReadPlainRecord.
  struct NumberRule {
    int field;
    int32_t lo, hi;
  };
  std::array<NumberRule, kMostColumns> numberRules{};
  uint64_t numberMask = 0;  // bit n for a number column
  uint64_t signedMask = 0;  // and for one whose values may be negative
  std::array<int32_t, ClientRecord::kSize> blankValues{};  // the numbers of a new record
  struct CodeColumn {
    uint32_t n;  // its place in the row
    int field;
    // The code that a value of one byte stands for, by that byte, or 0 when
    // it is none. An empty value's byte is its end (a separator or line
    // end, which no value holds): that gives the start code.
    std::array<char, 256> codeOf{};

    static CodeColumn For(const ValueRule& rule, uint32_t n) {
      CodeColumn col{n, rule.field};
      const auto take = [&](char b, size_t size) {
        char code;
        if (IsCode(rule, b, size, code)) col.codeOf[static_cast<unsigned char>(b)] = code;
      };
      for (int b = 0; b < 256; ++b) take(static_cast<char>(b), 1);
      for (const char end : {',', '\n', '\r'}) take(end, 0);
      return col;
    }
  };
  std::vector<CodeColumn> codeColumns;
  uint32_t caseIdColumn = 0;  // when the layout has one
};

RowEstimator::RowEstimator(const RowLayout& layout, const ClientRowHandler* onRow)
    : state_(std::make_unique<State>(layout, onRow)) {}
RowEstimator::~RowEstimator() = default;

void RowEstimator::Run(std::string_view data, bool inputEnded, const SpanEnd& start,
                       SpanResult& result, long firstLine) {
  State& s = *state_;
  const char* const begin = data.data();
  const char* const end = begin + data.size();
  const char* p = begin;
  long lines = 0;
  result.end = SpanEnd{};
  result.badRows = false;
  result.messages.clear();
  result.out.clear();
  auto stop = [&](const char* at, bool skipping, bool quoted) {
    result.end = SpanEnd{static_cast<size_t>(at - begin), lines, skipping, quoted};
  };
  if (start.skipping) {
    bool quoted = start.skipQuoted;
    if (!SkipLongRecord(p, end, inputEnded, quoted, lines)) return stop(p, true, quoted);
  }
  for (;;) {
    if (!SkipEmptyLines(p, end, inputEnded, lines) || p == end) return stop(p, false, false);
    Cursor c = CursorAt(p, end, inputEnded);
    size_t count;
    bool clean;
    if (s.ReadRecord(c, count, clean)) {
      s.Finish(count, clean, lines, firstLine, result);
      lines += c.lines;
      p = c.p;
      continue;
    }
    if (c.view == end) return stop(p, false, false);  // more input may end it
    s.Note(result, lines, "record too long");
    bool quoted = false;
    if (!SkipLongRecord(p, end, inputEnded, quoted, lines)) return stop(p, true, quoted);
  }
}

HeaderResult ReadHeader(std::string_view data, bool inputEnded, RowLayout& layout, SpanEnd& end,
                        std::vector<RowMessage>& messages) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const char* const begin = data.data();
  const char* const dataEnd = begin + data.size();
  const char* p = begin;
  // A byte order mark that some spreadsheets put first.
  if (data.substr(0, 3) == kByteOrderMark) {
    p += 3;
  } else if (!inputEnded && kByteOrderMark.substr(0, data.size()) == data) {
    return HeaderResult::kNeedMore;
  }
  long lines = 0;
  if (!SkipEmptyLines(p, dataEnd, inputEnded, lines)) return HeaderResult::kNeedMore;
  if (p == dataEnd) {
    end = SpanEnd{data.size(), lines};
    return inputEnded ? HeaderResult::kNoHeader : HeaderResult::kNeedMore;
  }
  // Every value of the header, as written.
  struct Named {
    std::string text;
    const char* error;
  };
  std::vector<Named> names;
  Cursor c = CursorAt(p, dataEnd, inputEnded);
  size_t count = 0;
  std::string scratch;
  bool whole = false;
  for (;;) {
    const char* error = nullptr;
    std::string_view text;
    if (!ScanValue(c, error, &text, scratch)) {
      whole = false;
      break;
    }
    if (count++ < kMostColumns) names.push_back({std::string(text), error});
    if (NextValue(c, whole)) continue;
    break;
  }
  if (!whole) {
    if (c.view == dataEnd) return HeaderResult::kNeedMore;
    messages.push_back({lines, "header longer than " + std::to_string(kRecordBound) + " bytes"});
    return HeaderResult::kRefused;
  }
  end = SpanEnd{static_cast<size_t>(c.p - begin), lines + c.lines};
  bool seen[kLastScheduleA + 1] = {};
  bool ok = true;
  layout = RowLayout{};
  for (const Named& n : names) {
    InputColumn col;
    const char* why = n.error;
    if (!why && !ColumnFor(n.text, col)) why = "unknown column name";
    if (!why && seen[col.field]) why = "repeated column name";
    if (why) {
      messages.push_back({lines, "column " + n.text + ": " + why});
      ok = false;
      continue;
    }
    seen[col.field] = true;
    if (col.kind == InputKind::kCaseId) layout.hasCaseId = true;
    layout.columns.push_back(col);
  }
  if (count > kMostColumns) {
    messages.push_back({lines, "too many columns"});
    ok = false;
  }
  return ok ? HeaderResult::kRead : HeaderResult::kRefused;
}

std::string ResultHeaderLine(const RowLayout& layout) {
  std::string h = layout.hasCaseId ? "CaseId," : "";
  for (const ResultColumn& c : kResultColumns) h.append(c.name).push_back(',');
  h.back() = '\n';
  return h;
}

}  // namespace est
