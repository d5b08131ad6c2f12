// Bytes held in memory, read line by line by the same rules as a file. It
// reads only within the bytes it is given (the fuzz target relies on it).
#pragma once
#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/line_source.h"

namespace est {

class MemoryLines : public LineSource {
 public:
  explicit MemoryLines(std::string_view data) : data_(data) {}

 protected:
  size_t Fill(char* to, size_t room) override {
    const size_t n = std::min(room, data_.size());
    if (n > 0) std::memcpy(to, data_.data(), n);
    data_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view data_;
};

}  // namespace est
