// The date text, the record form and the output channel with its column,
// printer width, tab, zones and hand-over to the sink (a line at a time to
// the printer, in batches to a file).
#include "fast/bytes.h"
#include "textout/textout.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace est {
namespace {

constexpr int kPrinterWidth = 80;
constexpr int kZoneWidth = 14;
constexpr size_t kZone = kZoneWidth;
constexpr std::string_view kBlanks = "                ";  // more than a zone
// Blanks for a fixed-size copy, of which those needed are kept.
constexpr char kWideBlanks[33] = "                                ";

void AppendWhole(std::string& out, int32_t v) {
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

// Two digits with a leading zero ("07"), of a value from 0 to 99.
void AppendTwoDigits(std::string& out, int v) {
  char digits[2] = {'0', '0'};
  std::to_chars(digits + (v < 10 ? 1 : 0), digits + 2, v);
  out.append(digits, 2);
}

// The end of the run of characters of code 32 and above from `from`, looking
// no further than `end`.
size_t PrintableRun(std::string_view text, size_t from, size_t end) {
  while (from < end && static_cast<unsigned char>(text[from]) >= 32) ++from;
  return from;
}

int PrintableCount(std::string_view text) {
  int n = 0;
  for (unsigned char c : text)
    if (c >= 32) ++n;
  return n;
}

}  // namespace

std::string DateText(const Date& d) {
  std::string out;
  AppendTwoDigits(out, d.month % 100);
  out.push_back('-');
  AppendTwoDigits(out, d.day % 100);
  out.push_back('-');
  const int y = d.year < 0 ? 0 : d.year;
  if (y > 9999) {
    AppendWhole(out, y);
  } else {
    AppendTwoDigits(out, y / 100);
    AppendTwoDigits(out, y % 100);
  }
  return out;
}

std::string RecordLine(std::initializer_list<FormItem> items) {
  std::string out;
  bool first = true;
  for (const FormItem& item : items) {
    if (!first) out.push_back(',');
    first = false;
    if (const auto* text = std::get_if<std::string_view>(&item)) {
      out.push_back('"');
      out.append(*text);
      out.push_back('"');
    } else {
      AppendWhole(out, std::get<int32_t>(item));
    }
  }
  out.append(kLineEnd);
  return out;
}

void OutputChannel::LineBuffer::Grow(size_t more) {
  const size_t base = data_.size() < capacity_ ? capacity_ : data_.size() * 2;
  data_.resize(std::max(base, size_ + more));
}

void OutputChannel::LineBuffer::Append(std::string_view text) {
  std::memcpy(Room(text.size()), text.data(), text.size());
  size_ += text.size();
}

void OutputChannel::LineBuffer::Push(char c) {
  *Room(1) = c;
  ++size_;
}

// A batch's buffer holds the whole batch and the line that fills it.
OutputChannel::OutputChannel(ByteSink& sink, Kind kind)
    : sink_(sink),
      printer_(kind != Kind::kFile),
      batched_(kind != Kind::kPrinter),
      line_(batched_ ? kFileBatch + 4096 : 256) {}

void OutputChannel::Printable(std::string_view text) {
  if (!printer_) {
    line_.Append(text);
    column_ += static_cast<int>(text.size());
    return;
  }
  // The printer starts a new line as soon as column 80 is filled.
  while (!text.empty()) {
    const size_t room = column_ < kPrinterWidth ? static_cast<size_t>(kPrinterWidth - column_) : 1;
    const size_t take = std::min(room, text.size());
    line_.Append(text.substr(0, take));
    column_ += static_cast<int>(take);
    text.remove_prefix(take);
    if (column_ >= kPrinterWidth) LineEnd();
  }
}

void OutputChannel::Raw(std::string_view text) {
  // Runs of printable characters are appended whole (a long export is mostly
  // such runs); a run on the printer stops where it fills column 80.
  const size_t n = text.size();
  size_t i = 0;
  if (!printer_) {
    i = PrintableRun(text, 0, n);
    line_.Append(text.substr(0, i));
    column_ += static_cast<int>(i);
  }
  while (i < n) {
    size_t end = n;
    if (printer_) {
      size_t room = column_ < kPrinterWidth ? static_cast<size_t>(kPrinterWidth - column_) : 1;
      end = std::min(n, i + room);
    }
    size_t j = PrintableRun(text, i, end);
    line_.Append(text.substr(i, j - i));
    column_ += static_cast<int>(j - i);
    i = j;
    // The printer starts a new line as soon as column 80 is filled.
    if (printer_ && column_ >= kPrinterWidth) {
      LineEnd();
      continue;
    }
    if (i < n && static_cast<unsigned char>(text[i]) < 32) {
      line_.Push(text[i]);
      if (text[i] == '\r') column_ = 0;
      ++i;
    }
  }
}

void OutputChannel::LineDone() {
  if (!batched_ || line_.Size() >= kFileBatch) Emit();
}

void OutputChannel::Emit() {
  try {
    sink_.Write(line_.View());
    line_.Clear();
  } catch (const RuntimeError& e) {
    // The line (a file's batch) is lost whatever the handler decides; the
    // channel stays usable.
    line_.Clear();
    column_ = 0;
    if (!onFault_) throw;
    onFault_(e);
  }
}

// Whether `n` columns from the current one stay short of the printer's
// column 80 (always on a file): then nothing breaks the line.
bool OutputChannel::Fits(size_t n) const {
  return !printer_ || static_cast<size_t>(column_) + n < static_cast<size_t>(kPrinterWidth);
}

void OutputChannel::Text(std::string_view text) {
  // A text without control characters (nearly every one) takes a column a
  // byte: it is copied into the line and checked in the same pass, and kept
  // when it fits. The names report and labels write millions of them.
  const size_t n = text.size();
  const bool plain = !fast::CopyHasControl(text, line_.Room(n));
  if (plain && Fits(n)) {
    line_.Commit(n);
    column_ += static_cast<int>(n);
    return;
  }
  if (printer_ && column_ > 0 &&
      column_ + (plain ? static_cast<int>(text.size()) : PrintableCount(text)) > kPrinterWidth)
    LineEnd();
  if (plain)
    Printable(text);
  else
    Raw(text);
}

void OutputChannel::Number(int32_t v) {
  char text[kPlainNumberMax];
  Text(std::string_view(text, PutPlainNumber(v, text)));
}

void OutputChannel::Picture(std::string_view picture, std::initializer_list<PictureValue> values) {
  // Formatted straight into the line (digits, signs and the picture's own
  // printable text); a text that reaches the printer's column 80 is taken
  // through the width rule instead.
  // The picture's fields are kept from the last time: a report formats the
  // same one for every record.
  if (picture != picture_.text()) picture_ = ParsedPicture(picture);
  char* const start = line_.Room(picture_.Room(values.size()));
  const size_t n = static_cast<size_t>(picture_.FormatAt(start, values) - start);
  if (Fits(n)) {
    line_.Commit(n);
    column_ += static_cast<int>(n);
    return;
  }
  pictureText_.assign(start, n);
  Printable(pictureText_);
}

void OutputChannel::TabTo(int n) {
  if (n < 1) n = 1;
  const int target = n - 1;
  if (column_ > target) LineEnd();
  if (column_ < target && Fits(static_cast<size_t>(target - column_))) {
    const size_t blanks = static_cast<size_t>(target - column_);
    std::memset(line_.Room(blanks), ' ', blanks);
    line_.Commit(blanks);
    column_ = target;
    return;
  }
  while (column_ < target)
    Printable(kBlanks.substr(0, std::min(kBlanks.size(), static_cast<size_t>(target - column_))));
}

bool OutputChannel::TextsAt(std::initializer_list<ColumnText> items) {
  size_t room = 0;
  for (const ColumnText& item : items)
    room += static_cast<size_t>(std::max(item.column, 1)) + item.text.size() + sizeof kWideBlanks;
  char* const start = line_.Room(room);
  char* p = start;
  int column = column_;
  for (const ColumnText& item : items) {
    const int target = std::max(item.column, 1) - 1;
    if (column > target) return false;
    const size_t blanks = static_cast<size_t>(target - column);
    if (blanks < sizeof kWideBlanks)
      std::memcpy(p, kWideBlanks, sizeof kWideBlanks - 1);
    else
      std::memset(p, ' ', blanks);
    p += blanks;
    if (fast::CopyHasControl(item.text, p)) return false;
    p += item.text.size();
    column = target + static_cast<int>(item.text.size());
  }
  // Columns only grow: below 80 at the end, below it at every step.
  if (printer_ && column >= kPrinterWidth) return false;
  line_.Commit(static_cast<size_t>(p - start));
  column_ = column;
  return true;
}

void OutputChannel::LineEnd() {
  line_.Append(kLineEnd);
  column_ = 0;
  LineDone();
}

void OutputChannel::FormFeedLine() {
  line_.Push('\f');
  LineEnd();
}

// A file has no width to watch: when no text holds a control character
// (one that takes no column), every item's column follows from the lengths
// alone and the whole line, line end included, is written straight into the
// buffer, checked as it is copied. False, with the line as it was, when a
// text holds one.
bool OutputChannel::FileZoneLine(std::initializer_list<FormItem> items) {
  size_t room = kLineEnd.size();
  for (const FormItem& item : items) {
    const auto* text = std::get_if<std::string_view>(&item);
    room += (text != nullptr ? text->size() : kPlainNumberMax) + kZoneWidth;
  }
  char* const start = line_.Room(room);
  char* p = start;
  // Where the item starts within its zone: after the first item's blanks,
  // every item starts a zone, so the blanks after an item follow from its
  // own length (and do not wait on the items before it).
  size_t offset = static_cast<size_t>(column_ % kZoneWidth);
  size_t left = items.size();
  for (const FormItem& item : items) {
    size_t n;
    if (const auto* text = std::get_if<std::string_view>(&item)) {
      if (fast::CopyHasControl(*text, p)) return false;
      n = text->size();
    } else {
      n = PutPlainNumber(*std::get_if<int32_t>(&item), p);
    }
    p += n;
    if (--left == 0) break;
    // A whole zone of blanks is copied (a fixed-size copy); those up to the
    // next zone are kept.
    std::memcpy(p, kBlanks.data(), kZone);
    const size_t end = offset + n;
    p += kZone - end % kZone;
    offset = 0;
  }
  std::memcpy(p, kLineEnd.data(), kLineEnd.size());
  p += kLineEnd.size();
  line_.Commit(static_cast<size_t>(p - start));
  column_ = 0;
  LineDone();
  return true;
}

void OutputChannel::ZoneLine(std::initializer_list<FormItem> items) {
  if (!printer_ && FileZoneLine(items)) return;
  size_t left = items.size();
  for (const FormItem& item : items) {
    if (const auto* text = std::get_if<std::string_view>(&item))
      Text(*text);
    else
      Number(std::get<int32_t>(item));
    if (--left == 0) break;
    const size_t blanks = static_cast<size_t>(kZoneWidth - column_ % kZoneWidth);
    Raw(kBlanks.substr(0, blanks));
  }
  LineEnd();
}

void OutputChannel::Flush() {
  if (!line_.Empty()) Emit();
}

}  // namespace est
