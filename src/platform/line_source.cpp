#include "platform/line_source.h"

#include <cstring>

namespace est {

bool LineSource::More() {
  if (pos_ > 0) {
    std::memmove(buf_.get(), buf_.get() + pos_, len_ - pos_);
    len_ -= pos_;
    pos_ = 0;
  }
  if (end_) return false;
  // Callers come with at most kMaxLine + 1 unread bytes, so there is always room and 0 can only
  // mean the end.
  const size_t n = Fill(buf_.get() + len_, kBlock - len_);
  if (n == 0) {
    end_ = true;
    return false;
  }
  len_ += n;
  return true;
}

bool LineSource::SkipCutTail() {
  while (skipping_) {
    const void* lf = std::memchr(buf_.get() + pos_, '\n', len_ - pos_);
    if (lf != nullptr) {
      pos_ = static_cast<size_t>(static_cast<const char*>(lf) - buf_.get()) + 1;
      skipping_ = false;
    } else {
      pos_ = len_;
      if (!More()) return false;
    }
  }
  return true;
}

bool LineSource::ReadLine(std::string& line, bool& cut) {
  std::string_view view;
  if (!ReadLineView(view, cut)) return false;
  line.assign(view);
  return true;
}

bool LineSource::ReadLineViewOnwards(std::string_view& line, bool& cut) {
  if (skipping_ && !SkipCutTail()) return false;
  // Counted from pos_, so it still holds after More has moved the bytes.
  size_t scanned = 0;  // bytes after pos_ known to hold no LF
  for (;;) {
    const size_t from = pos_ + scanned;
    const void* lf = std::memchr(buf_.get() + from, '\n', len_ - from);
    if (lf != nullptr) {
      const size_t end = static_cast<size_t>(static_cast<const char*>(lf) - buf_.get());
      Take(end, line, cut);
      pos_ = end + 1;
      return true;
    }
    scanned = len_ - pos_;
    // 65537 bytes may still be a whole line of 65536 and its CR; 65538 cannot.
    if (scanned > kMaxLine + 1) {
      // Longer than any line handed out whole, whatever a CR at its end.
      line = std::string_view(buf_.get() + pos_, kMaxLine);
      cut = true;
      pos_ = len_;
      skipping_ = true;
      return true;
    }
    if (!More()) {
      // Input that ends in LF gives no extra empty line.
      if (pos_ == len_) return false;
      Take(len_, line, cut);
      pos_ = len_;
      return true;
    }
  }
}

bool LineSource::AtEnd() {
  for (;;) {
    // The rest of a cut line does not count as another line.
    if (!SkipCutTail()) return true;
    if (pos_ < len_) return false;
    if (!More()) return true;
  }
}

}  // namespace est
