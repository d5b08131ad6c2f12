#include "rows/row_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>

#include "estimate/estimate.h"
#include "names/clients_file.h"
#include "platform/plain_text.h"
#include "record/field_edit.h"
#include "rows/fast_row_reader.h"

namespace est {

namespace {

using namespace field;

constexpr std::string_view kCaseId = "CaseId";

// The number of `width` characters all `digit`.
int32_t Repeated(char digit, size_t width) {
  int32_t v = 0;
  for (size_t i = 0; i < width; ++i) v = v * 10 + (digit - '0');
  return v;
}

// The rules of the input fields, as the form takes their values: a number
// as wide as its template's blank positions, of the characters its kind
// permits (a "-" leading; the counters, not typed, to their limits), or one
// of the letters that the kind permits. Each refusal names the limits.
class FieldRules {
 public:
  FieldRules() {
    for (int k = 1; k <= kLastScheduleA; ++k) {
      ValueRule& rule = rules_[k];
      rule.field = k;
      if (k <= ClientSsn) {
        rule.kind = InputKind::kText;
        continue;
      }
      if (k == FilingStatus || IsOwnerFlag(k) || k == ChildBorn1993) {
        rule.kind = k == FilingStatus ? InputKind::kStatus
                    : IsOwnerFlag(k)  ? InputKind::kOwner
                                      : InputKind::kYesNo;
        std::string letters;
        const std::string permitted = k == FilingStatus ? std::string(kFilingStatusCodes)
                                                        : PermittedCharacters(FormField(k).kind);
        for (char c : permitted) {
          const char upper = static_cast<char>(c & ~0x20);
          if (upper >= 'A' && upper <= 'Z' && letters.find(upper) == std::string::npos)
            letters.push_back(upper);
        }
        rule.startCode = StartCode(k);
        for (char c : letters) rule.codes |= 1u << (c - 'A');
        for (char c : letters) values_[k].append(values_[k].empty() ? "" : " ").push_back(c);
        std::string& why = why_[k];
        if (letters.size() == 2) {
          why = std::string("not ") + letters[0] + " or " + letters[1];
        } else {
          why = "not one of";
          for (char c : letters) why.append(" ").push_back(c);
        }
        continue;
      }
      rule.kind = InputKind::kNumber;
      const FieldSpec& entry = FormField(k);
      if (entry.tmpl.empty()) {  // a counter, stepped by its key
        rule.hi = CounterLimit(k);
      } else {
        const std::string permitted = PermittedCharacters(entry.kind);
        const size_t width =
            static_cast<size_t>(std::count(entry.tmpl.begin(), entry.tmpl.end(), ' '));
        char low = '9', high = '0';
        for (char c : permitted) {
          if (c >= '0' && c <= '9') {
            low = std::min(low, c);
            high = std::max(high, c);
          }
        }
        rule.hi = Repeated(high, width);
        rule.lo = permitted.find('-') != std::string::npos ? -Repeated(high, width - 1)
                                                           : Repeated(low, 1);
      }
      why_[k] = "out of range " + std::to_string(rule.lo) + " to " + std::to_string(rule.hi);
      values_[k] = std::to_string(rule.lo) + ".." + std::to_string(rule.hi);
    }
    // Pointers into the texts, set once they are in place.
    for (int k = 1; k <= kLastScheduleA; ++k)
      if (!why_[k].empty()) rules_[k].rangeText = why_[k].c_str();
  }
  const ValueRule& For(int k) const { return rules_[k]; }
  // The values a column takes, in short: "0..99999", "T S"; "" for a text.
  std::string_view Values(int k) const { return values_[k]; }

 private:
  std::array<ValueRule, kLastScheduleA + 1> rules_{};
  std::array<std::string, kLastScheduleA + 1> why_{};
  std::array<std::string, kLastScheduleA + 1> values_{};
};

const FieldRules& Rules() {
  static const FieldRules rules;
  return rules;
}

// A header name or a number may have blanks around it (Trimmed), and a
// header name is matched letter case aside.
bool SameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldCase(x) == FoldCase(y);
         });
}

// The edits (a letter put in, taken out, changed, or two side by side
// swapped) that make `a` into `b`, letter case aside.
size_t FoldedDistance(std::string_view a, std::string_view b) {
  // Three rows of the table: two back, one back, this one.
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const bool same = FoldCase(a[i - 1]) == FoldCase(b[j - 1]);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && FoldCase(a[i - 1]) == FoldCase(b[j - 2]) &&
          FoldCase(a[i - 2]) == FoldCase(b[j - 1]))
        row[j] = std::min(row[j], before[j - 2] + 1);
    }
    std::swap(before, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

inline bool Special(char c) { return CsvSpecial(c); }
inline bool EndsValue(char c) { return c == ',' || c == '\n' || c == '\r'; }

constexpr const char* kNotClosed = "quoted value not closed before the end of the input";
constexpr const char* kQuoteInside = "quote inside an unquoted value";
constexpr const char* kTextAfter = "text after the closing quote";
constexpr const char* kNotNumber = "not a whole number";
constexpr const char* kNotWhole = "whole dollars only";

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

// An optional "-" and digits at `p`, read by value (leading zeros allowed);
// a value past 32 bits is held at the nearest limit, out of every range.
// Where the digits stop, or nullptr when there are none.
inline const char* ReadWhole(const char* p, const char* end, int32_t& v) {
  const auto [stop, ec] = std::from_chars(p, end, v);
  if (ec == std::errc::invalid_argument) return nullptr;
  if (ec == std::errc::result_out_of_range)
    v = *p == '-' ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  return stop;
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

inline const char* StoreNumber(const ValueRule& col, int32_t v, ClientRecord& rec) {
  if (v < col.lo || v > col.hi) return col.rangeText;
  rec.fieldValue[col.field] = v;
  return nullptr;
}

}  // namespace

void EstimateRowInputs(ClientRecord& rec) {
  // Each claimed line through the line rule, as the Schedule A page takes
  // it; the pass then recomputes the floored lines and the totals. With the
  // results cleared the total income is 0, at which the rule allows each
  // claim as it stands; a line without a column claims 0, and so allows 0.
  rec.results = EstimateResults{};
  std::copy(rec.fieldValue.begin() + kFirstScheduleA, rec.fieldValue.begin() + kLastScheduleA + 1,
            rec.allowable.begin() + kFirstScheduleA);
  ComputeEstimate(rec);
}

bool FindInputColumn(std::string_view name, InputColumn& col) {
  name = Trimmed(name);
  col = InputColumn{};
  col.name = name;
  if (SameFolded(name, kCaseId)) {
    col.kind = InputKind::kCaseId;
    return true;
  }
  for (int k = 1; k <= kLastScheduleA; ++k) {
    if (!SameFolded(Name(k), name)) continue;
    static_cast<ValueRule&>(col) = Rules().For(k);
    return true;
  }
  return false;
}

std::string_view NearestColumnName(std::string_view name) {
  name = Trimmed(name);
  // A name far longer than every column's is near none of them.
  if (name.size() > 40) return {};
  std::string_view best;
  size_t bestDistance = 0;
  const auto consider = [&](std::string_view known) {
    const size_t d = FoldedDistance(name, known);
    const size_t longer = std::max(name.size(), known.size());
    if (d > std::max<size_t>(2, longer / 3)) return;
    if (best.empty() || d < bestDistance) {
      best = known;
      bestDistance = d;
    }
  };
  consider(kCaseId);
  for (int k = 1; k <= kLastScheduleA; ++k) consider(Name(k));
  return best;
}

std::string InputColumnList() {
  constexpr size_t kNameWidth = 25, kValuesWidth = 16;
  const auto line = [](std::string_view name, std::string_view values, std::string_view meaning) {
    std::string l(name);
    l.resize(kNameWidth, ' ');
    l.append(values);
    l.resize(kNameWidth + kValuesWidth, ' ');
    return l.append(meaning).append("\n");
  };
  std::string list = line(kCaseId, "text", "copied to the first output column");
  for (int k = 1; k <= kLastScheduleA; ++k) {
    const std::string_view values = Rules().Values(k);
    list += line(Name(k), values.empty() ? "text" : values, Meaning(k));
  }
  return list;
}

const char* TextToAmount(std::string_view text, int32_t& amount) {
  amount = 0;
  text = Trimmed(text);
  if (text.empty()) return nullptr;  // the start value
  const char* p = text.data();
  const char* const end = p + text.size();
  if (ReadWhole(p, end, amount) == end) return nullptr;  // as most values are written
  amount = 0;
  // As a spreadsheet writes currency: the minus sign before the dollar sign.
  const bool negative = *p == '-';
  if (negative) ++p;
  if (p < end && *p == '$') ++p;
  // Past 32 bits every value is out of every range: held there.
  static constexpr int64_t kHeld = int64_t{1} << 32;
  int64_t v = 0;
  const auto digit = [&p, end, &v] {
    if (p == end || *p < '0' || *p > '9') return false;
    v = std::min(v * 10 + (*p++ - '0'), kHeld);
    return true;
  };
  const char* const digits = p;
  while (digit()) {
  }
  if (p == digits) return kNotNumber;
  // Thousands separators: after a first group of one to three digits,
  // groups of exactly three.
  if (p < end && *p == ',') {
    if (p - digits > 3) return kNotNumber;
    while (p < end && *p == ',') {
      ++p;
      if (!digit() || !digit() || !digit()) return kNotNumber;
    }
  }
  bool cents = false;
  if (p < end && *p == '.') {
    const char* const from = ++p;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) cents = cents || *p != '0';
    if (p == from) return kNotNumber;
  }
  if (p != end) return kNotNumber;
  if (cents) return kNotWhole;
  v = negative ? -v : v;
  amount = static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  return nullptr;
}

struct RowReader::State {
  State(const RowLayout& l, const RowReaderOptions& options)
      : layout(l),
        keepTexts(options.keepTexts),
        errors(l.columns.size()),
        texts(options.keepTexts ? l.columns.size() : 0) {
    InitialiseRecord(rec);
    for (const InputColumn& col : layout.columns)
      if (col.kind == InputKind::kStatus || col.kind == InputKind::kOwner ||
          col.kind == InputKind::kYesNo)
        StoreCode(col, {}, rec);  // one character from now on, written in place
    // The handler takes the texts as written, which the fast reader skips.
    if (kFastReaderTakesRows && options.fastReader && !keepTexts)
      fast = std::make_unique<FastRowReader>(layout, rec);
  }

  struct ValueErrors {
    const char* read;   // the value could not be read as written
    const char* value;  // it was read but is not a value of its column
  };

  // Reads one value of column `col` and stores it in the record. `e` is
  // clear on entry. False when the value does not end inside the view.
  // A plain number or code, as most rows that the fast reader leaves hold
  // them (the last rows of a piece, long rows), is read in the pass that
  // finds its end: an empty value, one letter, or an optional "-" and
  // digits up to the value's end (a text that TextToAmount would hand to
  // ReadWhole whole). Any other value is read as text first.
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
        const char* digitsEnd = ReadWhole(p, end, v);
        if (digitsEnd && digitsEnd < end && EndsValue(*digitsEnd)) {
          c.p = digitsEnd;
          e.value = StoreNumber(col, v, rec);
          return true;
        }
        std::string_view text;
        if (!ScanValue(c, e.read, &text, scratch)) return false;
        if (e.read) return true;
        e.value = TextToAmount(text, v);
        if (!e.value) e.value = StoreNumber(col, v, rec);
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
        if (keepTexts) return KeepText(c, e, col);
        {
          bool quoted = false;
          if (!ScanValue(c, e.read, nullptr, scratch, &row.caseId, &quoted)) return false;
          if (quoted && !e.read) row.caseId = row.caseId.substr(1, row.caseId.size() - 2);
          row.caseIdQuoted = quoted;
        }
        return true;
      case InputKind::kText:
        if (keepTexts) return KeepText(c, e, col);
        return ScanValue(c, e.read, nullptr, scratch);
    }
    return true;
  }

  // A text kept as written (its quotes undone).
  bool KeepText(Cursor& c, ValueErrors& e, const InputColumn& col) {
    std::string_view text;
    if (!ScanValue(c, e.read, &text, scratch)) return false;
    texts[static_cast<size_t>(&col - layout.columns.data())].assign(text);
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
    row.readFast = fast && fast->Read(c.p, c.view, rec, row);
    if (row.readFast) {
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

  // Whether a record read whole is a good row; else its reasons.
  bool Good(size_t count, bool clean, long line, std::vector<RowMessage>& messages) const {
    const size_t columns = layout.columns.size();
    if (count != columns) {
      // A quote left open explains a short row better than the count does.
      for (size_t i = 0; i < count && i < columns; ++i)
        if (errors[i].read)
          messages.push_back({line, "column " + layout.columns[i].name + ": " + errors[i].read});
      messages.push_back({line, std::to_string(count) + (count == 1 ? " value" : " values") +
                                    " where the header has " + std::to_string(columns)});
      return false;
    }
    if (!clean) {
      for (size_t i = 0; i < columns; ++i) {
        const char* why = errors[i].read ? errors[i].read : errors[i].value;
        if (why) messages.push_back({line, "column " + layout.columns[i].name + ": " + why});
      }
      return false;
    }
    return true;
  }

  // The row loop of one span.
  bool Next(std::vector<RowMessage>& messages) {
    while (!done) {
      if (skipping) {
        if (!SkipLongRecord(at, spanEnd, inputEnded, skipQuoted, lines))
          return Stop(true, skipQuoted);
        skipping = false;
      }
      if (!SkipEmptyLines(at, spanEnd, inputEnded, lines) || at == spanEnd)
        return Stop(false, false);
      Cursor c = CursorAt(at, spanEnd, inputEnded);
      size_t count;
      bool clean;
      if (ReadRecord(c, count, clean)) {
        const long line = lines;
        lines += c.lines;
        at = c.p;
        if (!Good(count, clean, line, messages)) continue;
        row.line = line;
        return true;
      }
      if (c.view == spanEnd) return Stop(false, false);  // more input may end it
      messages.push_back({lines, "record too long"});
      skipping = true;
      skipQuoted = false;
    }
    return false;
  }

  bool Stop(bool inSkip, bool quoted) {
    stopped = SpanEnd{static_cast<size_t>(at - spanBegin), lines, inSkip, quoted};
    done = true;
    return false;
  }

  const RowLayout& layout;
  const bool keepTexts;
  std::unique_ptr<FastRowReader> fast;
  ClientRecord rec;
  InputRow row;
  std::vector<ValueErrors> errors;
  bool errorsSet = false;          // some of `errors` are set
  std::vector<std::string> texts;  // with keepTexts: each text column's value
  std::string scratch;
  // The span being read.
  const char* spanBegin = nullptr;
  const char* at = nullptr;  // the next record, or empty lines before it
  const char* spanEnd = nullptr;
  bool inputEnded = false;
  long lines = 0;
  bool skipping = false, skipQuoted = false;
  bool done = true;
  SpanEnd stopped;
};

RowReader::RowReader(const RowLayout& layout, const RowReaderOptions& options)
    : state_(std::make_unique<State>(layout, options)) {}
RowReader::~RowReader() = default;

void RowReader::Start(std::string_view data, bool inputEnded, const SpanEnd& start) {
  State& s = *state_;
  s.spanBegin = s.at = data.data();
  s.spanEnd = data.data() + data.size();
  s.inputEnded = inputEnded;
  s.lines = 0;
  s.skipping = start.skipping;
  s.skipQuoted = start.skipQuoted;
  s.done = false;
  s.stopped = SpanEnd{};
}

bool RowReader::Next(std::vector<RowMessage>& messages) { return state_->Next(messages); }
ClientRecord& RowReader::record() { return state_->rec; }
const InputRow& RowReader::row() const { return state_->row; }
std::string_view RowReader::text(size_t column) const { return state_->texts[column]; }
SpanEnd RowReader::end() const { return state_->stopped; }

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
    std::string hint;
    if (!why && !FindInputColumn(n.text, col)) {
      why = "unknown column name";
      const std::string_view near = NearestColumnName(n.text);
      if (!near.empty()) hint = "; did you mean " + std::string(near) + "?";
    }
    if (!why && seen[col.field]) why = "repeated column name";
    if (why) {
      messages.push_back({lines, "column " + std::string(Trimmed(n.text)) + ": " + why + hint});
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

}  // namespace est
