// What a header makes of the rows that follow it: each column's rule of
// reading its values, and what a good row leaves besides its record. Both
// readers (rows/row_reader.h, rows/fast_row_reader.h) and the writer stand
// on it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace est {

// The longest record read (its line end included): far more than any
// client's row needs. A longer one is skipped with a message.
inline constexpr size_t kRecordBound = size_t{1} << 16;

// The most columns a header may have.
inline constexpr size_t kMostColumns = 64;

enum class InputKind { kCaseId, kText, kStatus, kOwner, kYesNo, kNumber };

// How the values of a column are read.
struct ValueRule {
  int field = 0;  // 0 for CaseId
  InputKind kind = InputKind::kText;
  int32_t lo = 0, hi = 0;           // numbers
  char startCode = 0;               // codes: the start value
  uint32_t codes = 0;               // codes: the letters allowed, bit 0 for A
  const char* rangeText = nullptr;  // why a value is refused
};

struct InputColumn : ValueRule {
  std::string name;
};

// What the header says.
struct RowLayout {
  std::vector<InputColumn> columns;
  bool hasCaseId = false;
};

// A good row as read; its values are in the reader's record.
struct InputRow {
  long line = 0;            // the line ends before it, from the start of the span
  std::string_view caseId;  // the value's bytes, its quotes removed (doubled kept)
  bool caseIdQuoted = false;
  bool readFast = false;  // taken by the fast reader
};

// Whether a value of `size` bytes that starts with `first` is one of the
// column's codes: one letter, in either case; an empty value stands for the
// start code. `code` receives the letter in upper case. The one rule of
// codes: the general reader takes it value by value, the fast reader
// through each column's table of it.
inline bool IsCode(const ValueRule& col, char first, size_t size, char& code) {
  const char c = size == 0 ? col.startCode : first;
  // Only a letter lands in A to Z with its lower-case bit cleared.
  const auto upper = static_cast<unsigned char>(static_cast<unsigned char>(c) & ~0x20u);
  const unsigned index = upper - unsigned{'A'};
  code = static_cast<char>(upper);
  return (size <= 1) & (index < 26) & static_cast<bool>(col.codes >> (index % 32) & 1u);
}

}  // namespace est
