// The fast reader of `est1040 estimate` rows: a record whose every value is
// plain and good, read from its shape (the ends of its values found first,
// sixteen bytes at a time, then each value converted once). It takes only
// rows that the general reader (rows/row_reader.h) reads the same way, and
// declines every other, which the general reader then reads.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "record/client_record.h"
#include "rows/row_layout.h"

namespace est {

class FastRowReader {
 public:
  // For the rows of `layout`, read into records like `fresh`: a new
  // client's record whose code columns hold one character each (the row
  // reader keeps them so; this reader writes that character in place).
  FastRowReader(const RowLayout& layout, const ClientRecord& fresh);

  // The one call: reads the record at `at` when it is plain, good and lies
  // well inside `view` (the bytes that may be read): its values stored in
  // `rec`, its CaseId in `row`, `at` moved to its line end; true. False for
  // any other record (a value to be read the general way, a refused value,
  // a record short or long, or not wholly in the view); what was stored
  // then is stored again by the general reader, which reads it whole.
  bool Read(const char*& at, const char* view, ClientRecord& rec, InputRow& row) const;

 private:
  struct NumberRule {
    int field;
    int32_t lo, hi;
  };
  struct CodeColumn {
    uint32_t n;  // its place in the row
    int field;
    // The code that a value of one byte stands for, by that byte, or 0 when
    // it is none. An empty value's byte is its end (a separator or line
    // end, which no value holds): that gives the start code.
    std::array<char, 256> codeOf{};
  };

  const RowLayout& layout_;
  std::array<NumberRule, kMostColumns> numberRules_{};
  uint64_t numberMask_ = 0;  // bit n for a number column
  uint64_t signedMask_ = 0;  // and for one whose values may be negative
  std::array<int32_t, ClientRecord::kSize> blankValues_{};  // the numbers of a new record
  std::vector<CodeColumn> codeColumns_;
  uint32_t caseIdColumn_ = 0;  // when the layout has one
};

}  // namespace est
