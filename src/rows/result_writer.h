// The result rows of `est1040 estimate`: one list of output columns, from
// which the header line and every row are written, each row from the input
// row's CaseId and the record estimated from it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "record/client_record.h"
#include "rows/row_layout.h"

namespace est {

// A growing byte buffer whose room is not cleared before it is written.
class OutBuffer {
 public:
  char* Reserve(size_t n) {
    if (cap_ - size_ < n) Grow(n);
    return data_.get() + size_;
  }
  void CommitTo(char* end) { size_ = static_cast<size_t>(end - data_.get()); }
  void Append(std::string_view text);
  std::string_view view() const { return {data_.get(), size_}; }
  void clear() { size_ = 0; }

 private:
  void Grow(size_t n);
  std::unique_ptr<char[]> data_;
  size_t size_ = 0, cap_ = 0;
};

// Writes result rows.
class ResultWriter {
 public:
  // `withCaseId`: the input has a CaseId column, copied first.
  explicit ResultWriter(bool withCaseId) : withCaseId_(withCaseId) {}

  // The header line of the results.
  std::string HeaderLine() const;

  // Appends the result row of `estimated`, the record estimated from `row`
  // (its results, allowable amounts, claimed total and status label): the
  // row's CaseId as it came, quoted only when it has to be, then each
  // result column, and the line end.
  void PutRow(OutBuffer& out, const InputRow& row, const ClientRecord& estimated);

  // The same with columns of other tools (research_rows.h): `lead`
  // after CaseId, each name or value followed by its comma, and `tail`
  // after the results, without a comma after its last ("" for none).
  std::string HeaderLine(std::string_view lead, std::string_view tail) const;
  void PutRow(OutBuffer& out, const InputRow& row, const ClientRecord& estimated,
              std::string_view lead, std::string_view tail);

 private:
  bool withCaseId_;
};

}  // namespace est
