// Bytes held in memory, read line by line by the same rules as a file. It
// reads only within the bytes it is given (the fuzz target relies on it).
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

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

// The same over bytes it keeps: a file's bytes as they were when it was
// opened, for the Envs that hold their files in memory.
class HeldLines : public LineSource {
 public:
  explicit HeldLines(std::string bytes) : bytes_(std::move(bytes)) {}

 protected:
  size_t Fill(char* to, size_t room) override {
    const size_t n = std::min(room, bytes_.size() - at_);
    if (n > 0) std::memcpy(to, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

}  // namespace est
