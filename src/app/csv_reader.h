// A streaming reader of comma-separated records (RFC 4180, lines ended by
// CR LF or LF): quoted values with doubled quotes and embedded line ends.
// The input is read block by block and each record is parsed where it lies
// in the block, so memory stays the same however long the input is.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli_io.h"

namespace est {

class CsvReader {
 public:
  // The longest record read: far more than any client's row needs.
  static constexpr size_t kRecordBound = size_t{1} << 16;

  struct Field {
    // Valid until the next call of Next().
    std::string_view text;
    // Why the value could not be read as written (nullptr when it could).
    const char* error = nullptr;
  };

  // A record longer than maxRecordBytes is skipped with recordError() set;
  // fields past maxFields are counted but not kept.
  explicit CsvReader(CliInput& in, size_t maxRecordBytes = kRecordBound, size_t maxFields = 64);

  // Reads the next record; false at the end of the input. Empty lines are
  // skipped.
  bool Next();

  // Fields kept of the last record, and the number it had in all.
  size_t size() const { return kept_; }
  size_t fieldCount() const { return count_; }
  const Field& operator[](size_t i) const { return fields_[i]; }
  // The line (from 1) on which the last record began.
  long line() const { return recordLine_; }
  // Set when the whole record was refused (too long); its fields are empty.
  const char* recordError() const { return recordError_; }
  // The errno of a failed read (the input then counts as ended), or 0.
  int readError() const { return readError_; }

 private:
  // Parses the record at pos_; false when the block ends before it does and
  // more input may follow.
  bool ParseRecord(bool atEnd);
  // Moves the unread part to the front of the block and reads more after it.
  // False when nothing more can be read: the input has ended or the block is
  // full.
  bool Refill();
  void SkipLongRecord();

  CliInput& in_;
  int readError_ = 0;
  size_t maxFields_;
  std::vector<char> block_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool inputEnded_ = false;
  bool started_ = false;
  bool pendingCr_ = false;  // the last record ended with CR at the block's end
  std::vector<Field> fields_;
  std::vector<std::string> unescaped_;  // quoted values with doubled quotes
  size_t kept_ = 0;
  size_t count_ = 0;
  long line_ = 1;
  long recordLine_ = 0;
  const char* recordError_ = nullptr;
};

}  // namespace est
