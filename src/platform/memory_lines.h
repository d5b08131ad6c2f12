// Bytes held in memory, read line by line by the same rules as a file: a line
// ends at LF, a CR before it (or at the end of the last line) is dropped, a
// last line without its end is read.
// It reads only within the bytes it is given (the fuzz target relies on it).
#pragma once
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace est {

class MemoryLines : public LineSource {
 public:
  explicit MemoryLines(std::string_view data) : data_(data) {}
  bool ReadLine(std::string& line) override {
    if (pos_ >= data_.size()) return false;
    size_t end = data_.find('\n', pos_);
    size_t next = end == std::string_view::npos ? data_.size() : end + 1;
    if (end == std::string_view::npos) end = data_.size();
    line.assign(data_.substr(pos_, end - pos_));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos_ = next;
    return true;
  }
  bool AtEnd() override { return pos_ >= data_.size(); }

 private:
  std::string_view data_;
  size_t pos_ = 0;
};

}  // namespace est
