#include "app/csv_reader.h"

#include <algorithm>
#include <cstring>

namespace est {

namespace {
constexpr size_t kBlockBytes = 1 << 16;
}

CsvReader::CsvReader(std::istream& in, size_t maxFieldBytes, size_t maxFields)
    : in_(in), maxFieldBytes_(maxFieldBytes), maxFields_(maxFields), block_(kBlockBytes) {
  fields_.resize(maxFields_);
}

bool CsvReader::Fill() {
  if (!in_) return false;
  in_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
  const auto n = static_cast<size_t>(in_.gcount());
  p_ = block_.data();
  end_ = p_ + n;
  if (first_) {
    first_ = false;
    // A byte order mark that some spreadsheets put first.
    if (n >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
  }
  return p_ != end_;
}

void CsvReader::Append(Field* f, const char* from, const char* to) {
  if (!f || from == to) return;
  const size_t room = maxFieldBytes_ - std::min(maxFieldBytes_, f->text.size());
  const size_t n = static_cast<size_t>(to - from);
  if (n > room) {
    f->text.append(from, room);
    Fail(f, "value too long");
  } else {
    f->text.append(from, n);
  }
}

void CsvReader::Fail(Field* f, const char* why) {
  if (f && !f->error) f->error = why;
}

bool CsvReader::Next() {
  // Skip empty lines; stop at the first character of a record.
  for (;;) {
    if (AtEnd()) return false;
    if (*p_ == '\n') {
      ++p_;
      ++line_;
    } else if (*p_ == '\r') {
      ++p_;
      if (!AtEnd() && *p_ == '\n') ++p_;
      ++line_;
    } else {
      break;
    }
  }
  recordLine_ = line_;
  kept_ = 0;
  count_ = 0;
  for (;;) {  // one field per pass
    Field* f = nullptr;
    if (count_ < maxFields_) {
      f = &fields_[kept_++];
      f->text.clear();
      f->error = nullptr;
    }
    ++count_;
    if (!AtEnd() && *p_ == '"') {
      ++p_;
      for (;;) {  // inside the quotes
        if (AtEnd()) {
          Fail(f, "quoted value not closed before the end of the input");
          return true;
        }
        const char* q = p_;
        while (q != end_ && *q != '"' && *q != '\n') ++q;
        Append(f, p_, q);
        p_ = q;
        if (p_ == end_) continue;
        if (*p_ == '\n') {
          Append(f, p_, p_ + 1);
          ++p_;
          ++line_;
          continue;
        }
        ++p_;  // a quote: doubled, or the closing one
        if (!AtEnd() && *p_ == '"') {
          Append(f, p_, p_ + 1);
          ++p_;
          continue;
        }
        break;
      }
      // After the closing quote only a separator may follow.
      while (!AtEnd() && *p_ != ',' && *p_ != '\n' && *p_ != '\r') {
        Fail(f, "text after the closing quote");
        ++p_;
      }
    } else {
      for (;;) {
        if (AtEnd()) break;
        const char* q = p_;
        while (q != end_ && *q != ',' && *q != '\n' && *q != '\r' && *q != '"') ++q;
        Append(f, p_, q);
        p_ = q;
        if (p_ == end_) continue;
        if (*p_ != '"') break;
        Fail(f, "quote inside an unquoted value");
        ++p_;
      }
    }
    // The separator that ends the field.
    if (AtEnd()) return true;
    const char c = *p_++;
    if (c == ',') continue;
    if (c == '\r' && !AtEnd() && *p_ == '\n') ++p_;
    ++line_;
    return true;
  }
}

}  // namespace est
