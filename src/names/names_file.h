// The names file read back record by record: one line is one record of eight
// items, and a line that is not a record is passed over rather than guessed
// at. Only the source's buffer is held, whatever the size of the file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace est {

inline constexpr const char* kNamesFileName = "taxnames.dat";

// The eight items of one saved client, in file order. The texts point into
// the line they were read from.
struct NameRecord {
  std::string_view name;
  std::string_view address;
  std::string_view cityStateZip;
  std::string_view phone;
  std::string_view ssn;
  int32_t totalIncome = 0;
  int32_t netBalance = 0;
  std::string_view date;
};

// One line (without its line end) as a record. False when the line does not
// hold exactly eight items, when a quoted item is not closed, or when item 6
// or 7 is not a 32-bit whole number; `out` is then left in no useful state.
// The texts of `out` point into `line`.
//
// A quoted item closes only at a double quote that is followed by a comma or
// the end of the line, so a text that holds a double quote reads back whole
// unless it holds a double quote directly followed by a comma.
bool ParseNameLine(std::string_view line, NameRecord& out);

class NamesReader {
 public:
  explicit NamesReader(LineSource& source) : source_(source) {}

  // The texts of every record passed through `filter` first (and held by
  // the reader), for an output that must not carry some bytes as they are.
  using TextFilter = std::function<std::string(std::string_view)>;
  void FilterTexts(TextFilter filter) { filter_ = std::move(filter); }

  // Whether another record follows; reads ahead past lines that are not
  // records (blank lines among them).
  bool HasRecord();
  // The next record, or nullptr at the end. The record (its texts point into
  // the source's buffer) stays valid until the next call of HasRecord or Next.
  const NameRecord* Next();

  // The first line that was not empty, as read (cut to 256 bytes), when it
  // came before any record: what a file that holds no record began with
  // says what kind of file it is.
  const std::string& firstLine() const { return firstLine_; }

 private:
  void Filter();

  LineSource& source_;
  NameRecord record_;
  bool pending_ = false;
  TextFilter filter_;
  std::string held_[6];  // the filtered texts
  bool sawRecord_ = false;
  std::string firstLine_;
};

}  // namespace est
