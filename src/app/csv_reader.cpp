#include "app/csv_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace est {

namespace {
// The characters that end or disturb a plain value: separator, line ends, quote.
constexpr auto kSpecial = [] {
  std::array<bool, 256> special{};
  special[','] = special['\n'] = special['\r'] = special['"'] = true;
  return special;
}();
}  // namespace

CsvReader::CsvReader(CliInput& in, size_t maxRecordBytes, size_t maxFields)
    : in_(in),
      maxFields_(maxFields),
      block_(maxRecordBytes),
      fields_(maxFields),
      unescaped_(maxFields) {}

bool CsvReader::Refill() {
  if (inputEnded_) return false;
  if (pos_ > 0) {
    std::memmove(block_.data(), block_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == block_.size()) return false;
  do {
    const size_t n = in_.Read(block_.data() + end_, block_.size() - end_, readError_);
    end_ += n;
    // Nothing read is the end of the input, or a failure that ends it.
    if (n == 0) inputEnded_ = true;
    // The first three bytes decide on a byte order mark, however few a read
    // brings (a pipe may bring one byte at a time).
  } while (!started_ && end_ < 3 && !inputEnded_);
  if (!started_) {
    started_ = true;
    // A byte order mark that some spreadsheets put first.
    if (end_ >= 3 && std::memcmp(block_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
  }
  return true;
}

bool CsvReader::ParseRecord(bool atEnd) {
  const char* buf = block_.data();
  const size_t end = end_;
  size_t i = pos_;
  long lines = 0;
  kept_ = 0;
  count_ = 0;
  for (;;) {  // one field per pass
    Field* f = nullptr;
    if (count_ < maxFields_) {
      f = &fields_[kept_++];
      f->error = nullptr;
    }
    ++count_;
    const char* error = nullptr;
    std::string_view text;
    if (i < end && buf[i] == '"') {
      const size_t start = ++i;
      bool doubled = false;
      for (;;) {
        const void* q = std::memchr(buf + i, '"', end - i);
        if (!q) {
          if (!atEnd) return false;
          error = "quoted value not closed before the end of the input";
          i = end;
          break;
        }
        const size_t at = static_cast<size_t>(static_cast<const char*>(q) - buf);
        if (at + 1 == end && !atEnd) return false;  // doubled or closing: not known yet
        if (at + 1 < end && buf[at + 1] == '"') {
          doubled = true;
          i = at + 2;
          continue;
        }
        i = at + 1;
        break;
      }
      const size_t stop = error ? i : i - 1;
      lines += std::count(buf + start, buf + stop, '\n');
      text = std::string_view(buf + start, stop - start);
      if (doubled && f) {
        std::string& plain = unescaped_[kept_ - 1];
        plain.clear();
        for (size_t k = start; k < stop; ++k) {
          plain.push_back(buf[k]);
          if (buf[k] == '"') ++k;  // the second of a pair
        }
        text = plain;
      }
      // After the closing quote only a separator may follow.
      while (i < end && buf[i] != ',' && buf[i] != '\n' && buf[i] != '\r') {
        if (!error) error = "text after the closing quote";
        ++i;
      }
    } else {
      const size_t start = i;
      while (i < end && !kSpecial[static_cast<unsigned char>(buf[i])]) ++i;
      // A quote inside the value is noted and passed over.
      while (i < end && buf[i] == '"') {
        error = "quote inside an unquoted value";
        ++i;
        while (i < end && !kSpecial[static_cast<unsigned char>(buf[i])]) ++i;
      }
      text = std::string_view(buf + start, i - start);
    }
    if (i == end && !atEnd) return false;
    if (f) {
      f->text = text;
      f->error = error;
    }
    if (i == end) break;
    const char c = buf[i++];
    if (c == ',') continue;
    if (c == '\r') {
      if (i < end && buf[i] == '\n')
        ++i;
      else if (i == end)
        pendingCr_ = true;  // a LF first in the next block belongs to this line end
    }
    ++lines;
    break;
  }
  pos_ = i;
  line_ += lines;
  return true;
}

void CsvReader::SkipLongRecord() {
  bool quoted = false;
  for (;;) {
    const char* buf = block_.data();
    for (size_t i = pos_; i < end_; ++i) {
      const char c = buf[i];
      if (c == '"') quoted = !quoted;  // a doubled quote toggles twice
      if (c == '\n') ++line_;
      if (!quoted && (c == '\n' || c == '\r')) {
        if (c == '\r') {
          ++line_;
          pendingCr_ = true;
        }
        pos_ = i + 1;
        return;
      }
    }
    pos_ = end_;
    if (!Refill()) return;
  }
}

bool CsvReader::Next() {
  recordError_ = nullptr;
  kept_ = 0;
  count_ = 0;
  // Skip empty lines; stop at the first character of a record.
  for (;;) {
    if (pos_ == end_ && !Refill()) return false;
    if (pos_ == end_) continue;  // an empty read before the end is noted
    const char c = block_[pos_];
    if (c == '\n') {
      ++pos_;
      if (!pendingCr_) ++line_;
      pendingCr_ = false;
    } else if (c == '\r') {
      ++pos_;
      ++line_;
      pendingCr_ = true;
    } else {
      break;
    }
  }
  pendingCr_ = false;
  recordLine_ = line_;
  // A record cut off by a failed read is not a record.
  for (;;) {
    if (ParseRecord(inputEnded_ && readError_ == 0)) return true;
    if (readError_ != 0) return false;
    if (!Refill()) {
      if (readError_ != 0) return false;
      if (inputEnded_) return ParseRecord(true);
      // The record fills the whole block.
      kept_ = 0;
      count_ = 0;
      recordError_ = "record too long";
      SkipLongRecord();
      return true;
    }
  }
}

}  // namespace est
