// A streaming reader of comma-separated records (RFC 4180, lines ended by
// CR LF or LF): quoted values with doubled quotes and embedded line ends,
// read block by block so that memory stays the same however long the input.
#pragma once
#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace est {

class CsvReader {
 public:
  struct Field {
    std::string text;
    // Why the value could not be read as written (nullptr when it could).
    const char* error = nullptr;
  };

  // Values longer than maxFieldBytes and fields past maxFields are not kept;
  // the first is marked as an error, the second only counted.
  explicit CsvReader(std::istream& in, size_t maxFieldBytes = 4096, size_t maxFields = 64);

  // Reads the next record; false at the end of the input. Empty lines are
  // skipped.
  bool Next();

  // Fields kept of the last record, and the number it had in all.
  size_t size() const { return kept_; }
  size_t fieldCount() const { return count_; }
  const Field& operator[](size_t i) const { return fields_[i]; }
  // The line (from 1) on which the last record began.
  long line() const { return recordLine_; }
  // True when the input stream failed (as opposed to ending).
  bool readFailed() const { return in_.bad(); }

 private:
  bool Fill();  // refills the block when it is used up; false at the end
  bool AtEnd() { return p_ == end_ && !Fill(); }
  void Append(Field* f, const char* from, const char* to);
  void Fail(Field* f, const char* why);

  std::istream& in_;
  size_t maxFieldBytes_;
  size_t maxFields_;
  std::vector<char> block_;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  std::vector<Field> fields_;
  size_t kept_ = 0;
  size_t count_ = 0;
  long line_ = 1;
  long recordLine_ = 0;
  bool first_ = true;
};

}  // namespace est
