// Text read line by line from bytes that come in blocks: a file read with
// read(2), or bytes held in memory. One way of cutting lines for both, into
// one fixed buffer, so that memory stays the same whatever the input.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace est {

// A line ends at LF; a CR before it is dropped, and so is a CR that ends the
// last line. A last line without its line end is read. A line longer than
// kMaxLine bytes (longer than any line the program writes) is handed out
// cut to its first kMaxLine bytes, and the rest of it is passed over.
class LineSource {
 public:
  static constexpr size_t kMaxLine = size_t{1} << 16;
  // The buffer the bytes are read into: the only memory a source holds.
  static constexpr size_t kBlock = size_t{1} << 18;

  virtual ~LineSource() = default;
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  // The next line; false at the end. `cut` tells a line cut at kMaxLine.
  bool ReadLine(std::string& line, bool& cut);
  bool ReadLine(std::string& line) {
    bool cut;
    return ReadLine(line, cut);
  }
  // The next line as a view into the buffer, valid until the next read
  // (or the source's end): no copy of the line. It exists for speed alone,
  // for the names export, report and labels, which read a million records
  // within their time only without a copy of each line.
  bool ReadLineView(std::string_view& line, bool& cut) {
    // Inline where the line's end is among the bytes held, as it is for
    // all but a line a block: the records are read by the million.
    if (!skipping_) {
      const char* const from = buf_.get() + pos_;
      if (const void* lf = std::memchr(from, '\n', len_ - pos_)) {
        const auto end = static_cast<size_t>(static_cast<const char*>(lf) - buf_.get());
        Take(end, line, cut);
        pos_ = end + 1;
        return true;
      }
    }
    return ReadLineViewOnwards(line, cut);
  }
  bool AtEnd();

 protected:
  LineSource() : buf_(new char[kBlock]) {}
  // Reads up to `room` bytes to `to`; gives their count, 0 at the end of
  // the bytes. Throws RuntimeError when the bytes cannot be read.
  virtual size_t Fill(char* to, size_t room) = 0;
  // Another source's Fill, for a source that wraps it.
  static size_t FillFrom(LineSource& other, char* to, size_t room) { return other.Fill(to, room); }

 private:
  // Moves the unread bytes to the front and reads more after them; false
  // at the end of the bytes.
  bool More();
  // Passes over the rest of a cut line; false at the end of the bytes.
  bool SkipCutTail();
  // ReadLineView where the line's end is not yet held.
  bool ReadLineViewOnwards(std::string_view& line, bool& cut);
  // The line from pos_ to `end` (its LF, or the end of the bytes), a CR
  // before that dropped.
  void Take(size_t end, std::string_view& line, bool& cut) const {
    if (end > pos_ && buf_[end - 1] == '\r') --end;
    cut = end - pos_ > kMaxLine;
    line = std::string_view(buf_.get() + pos_, std::min(end - pos_, kMaxLine));
  }

  std::unique_ptr<char[]> buf_;
  size_t pos_ = 0;  // the first byte not handed out
  size_t len_ = 0;  // the bytes held
  bool end_ = false;
  bool skipping_ = false;  // within the rest of a cut line
};

}  // namespace est
