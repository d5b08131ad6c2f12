#include "rows/fast_row_reader.h"

#include <bit>

#include "fast/digits.h"
#include "fast/record_scan.h"

namespace est {

FastRowReader::FastRowReader(const RowLayout& layout, const ClientRecord& fresh) : layout_(layout) {
  for (const InputColumn& col : layout.columns) {
    const auto n = static_cast<uint32_t>(&col - layout.columns.data());
    switch (col.kind) {
      case InputKind::kNumber:
        numberRules_[n] = {col.field, col.lo, col.hi};
        numberMask_ |= uint64_t{1} << n;
        if (col.lo < 0) signedMask_ |= uint64_t{1} << n;
        break;
      case InputKind::kStatus:
      case InputKind::kOwner:
      case InputKind::kYesNo: {
        CodeColumn code{n, col.field};
        const auto take = [&](char b, size_t size) {
          char c;
          if (IsCode(col, b, size, c)) code.codeOf[static_cast<unsigned char>(b)] = c;
        };
        for (int b = 0; b < 256; ++b) take(static_cast<char>(b), 1);
        for (const char end : {',', '\n', '\r'}) take(end, 0);
        codeColumns_.push_back(code);
        break;
      }
      case InputKind::kText:
        break;
      case InputKind::kCaseId:
        caseIdColumn_ = n;
        break;
    }
  }
  blankValues_ = fresh.fieldValue;
}

// Each kind of column has a loop of its own with no test that depends on
// the values. Against the general reader alone it makes one job 1.35 times
// as quick (bench/estimate_cli.sh, bench/ab.sh).
bool FastRowReader::Read(const char*& at, const char* view, ClientRecord& rec,
                         InputRow& input) const {
  fast::RecordShape shape;
  if (!fast::FindShape(at, view, shape)) return false;
  const char* const row = at;
  // starts[n] is where value n starts, starts[n + 1] one past its end
  // (a separator, or the line end for the last). Bit n of `filled` for a
  // value that is not empty.
  uint16_t starts[fast::kStartsRoom];
  if (fast::ValueStarts(shape, starts) != layout_.columns.size()) return false;  // short or long
  const uint64_t filled = fast::FilledValues(starts, layout_.columns.size());
  // The numbers: an empty one keeps its start value, 0, from the reset.
  // Those that may be negative have a loop of their own.
  rec.fieldValue = blankValues_;
  uint64_t bad = 0;
  const auto digitsAt = [&bad, row](uint32_t start, uint32_t length) {
    return fast::ShortDigits(row + start, length, bad);
  };
  for (uint64_t todo = filled & numberMask_ & ~signedMask_; todo != 0; todo &= todo - 1) {
    const size_t n = static_cast<size_t>(std::countr_zero(todo));
    const NumberRule& col = numberRules_[n];
    const uint32_t v = digitsAt(starts[n], starts[n + 1] - starts[n] - 1u);
    bad |= v > static_cast<uint32_t>(col.hi);
    rec.fieldValue[col.field] = static_cast<int32_t>(v);
  }
  for (uint64_t todo = filled & signedMask_; todo != 0; todo &= todo - 1) {
    const size_t n = static_cast<size_t>(std::countr_zero(todo));
    const NumberRule& col = numberRules_[n];
    const uint32_t minus = row[starts[n]] == '-';
    const uint32_t length = starts[n + 1] - starts[n] - 1u - minus;
    const auto magnitude = static_cast<int32_t>(digitsAt(starts[n] + minus, length));
    const int32_t v = minus ? -magnitude : magnitude;
    bad |= (minus & (length == 0)) | (v < col.lo) | (v > col.hi);
    rec.fieldValue[col.field] = v;
  }
  // The codes, by their columns' tables of the one rule. A refused one
  // is stored too: its row is then read again the general way.
  for (const CodeColumn& col : codeColumns_) {
    const char code = col.codeOf[static_cast<unsigned char>(row[starts[col.n]])];
    bad |= (code == 0) | (starts[col.n + 1] - starts[col.n] > 2);  // one letter at most
    rec.fieldText[col.field][0] = code;  // one character, as the constructor left it
  }
  // Quotes only as the first and last byte of a value. The quotes inside
  // a value are even in number, as its end lies outside them, so a value
  // then has none, or is quoted whole: a text, as a number's digits and a
  // code's letter let no quote pass. The identity texts are not read;
  // CaseId is only copied.
  bad |= fast::StrayQuotes(shape);
  if (layout_.hasCaseId) {
    const uint32_t start = starts[caseIdColumn_], end = starts[caseIdColumn_ + 1] - 1u;
    input.caseIdQuoted = row[start] == '"';
    input.caseId = input.caseIdQuoted ? std::string_view(row + start + 1, end - start - 2)
                                      : std::string_view(row + start, end - start);
  }
  if (bad) return false;
  at = row + shape.lineEnd;
  return true;
}

}  // namespace est
