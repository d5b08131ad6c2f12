// The date text, the record form and the output channel with its column,
// printer width, tab, zones and line-at-a-time hand-over to the sink.
#include "textout/textout.h"

#include <algorithm>
#include <cstring>

namespace est {
namespace {

constexpr int kPrinterWidth = 80;
constexpr int kZoneWidth = 14;
constexpr std::string_view kBlanks = "              ";  // one zone

void AppendTwoDigits(std::string& out, int v) {
  out.push_back(static_cast<char>('0' + (v / 10) % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

void AppendWhole(std::string& out, int32_t v) {
  uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  char tmp[12];
  int len = 0;
  do {
    tmp[len++] = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  if (v < 0) out.push_back('-');
  while (len > 0) out.push_back(tmp[--len]);
}

// The end of the run of characters of code 32 and above that starts at i,
// looking no further than end; eight bytes at a time where it can.
size_t PrintableRun(const char* p, size_t i, size_t end) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  // Nonzero when a byte of w is below 32 (bytes of 128 and above never are).
  auto control = [](uint64_t w) { return ((w - 32 * kOnes) & ~w & kHigh) != 0; };
  if (end - i >= 8) {
    uint64_t w;
    while (i + 8 <= end) {
      std::memcpy(&w, p + i, 8);
      if (control(w)) break;
      i += 8;
    }
    if (i + 8 > end) {  // the last bytes, read as the word that ends at end
      std::memcpy(&w, p + end - 8, 8);
      if (!control(w)) return end;
    }
  }
  while (i < end && static_cast<unsigned char>(p[i]) >= 32) ++i;
  return i;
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
  AppendTwoDigits(out, d.month);
  out.push_back('-');
  AppendTwoDigits(out, d.day);
  out.push_back('-');
  int y = d.year < 0 ? 0 : d.year;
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

OutputChannel::OutputChannel(ByteSink& sink, Kind kind) : sink_(sink), kind_(kind) {
  line_.reserve(kPrinterWidth + 4);
}

void OutputChannel::Raw(std::string_view text) {
  // Runs of printable characters are appended whole (a long export is mostly
  // such runs); a run on the printer stops where it fills column 80.
  const size_t n = text.size();
  size_t i = 0;
  if (kind_ == Kind::kFile) {
    i = PrintableRun(text.data(), 0, n);
    line_.append(text.data(), i);
    column_ += static_cast<int>(i);
  }
  while (i < n) {
    size_t end = n;
    if (kind_ == Kind::kPrinter) {
      size_t room = column_ < kPrinterWidth ? static_cast<size_t>(kPrinterWidth - column_) : 1;
      end = std::min(n, i + room);
    }
    size_t j = PrintableRun(text.data(), i, end);
    line_.append(text.data() + i, j - i);
    column_ += static_cast<int>(j - i);
    i = j;
    // The printer starts a new line as soon as column 80 is filled.
    if (kind_ == Kind::kPrinter && column_ >= kPrinterWidth) {
      LineEnd();
      continue;
    }
    if (i < n && static_cast<unsigned char>(text[i]) < 32) {
      line_.push_back(text[i]);
      if (text[i] == '\r') column_ = 0;
      ++i;
    }
  }
}

void OutputChannel::Emit() {
  try {
    sink_.Write(line_);
    line_.clear();
  } catch (const RuntimeError& e) {
    // The line is lost whatever the handler decides; the channel stays usable.
    line_.clear();
    column_ = 0;
    if (!onFault_) throw;
    onFault_(e);
  }
}

void OutputChannel::Text(std::string_view text) {
  if (kind_ == Kind::kPrinter && column_ > 0 &&
      column_ + PrintableCount(text) > kPrinterWidth)
    LineEnd();
  Raw(text);
}

void OutputChannel::Number(int32_t v) { Text(PlainNumber(v)); }

void OutputChannel::Picture(std::string_view picture,
                            std::initializer_list<PictureValue> values) {
  Raw(PictureFormat(picture, values));
}

void OutputChannel::TabTo(int n) {
  if (n < 1) n = 1;
  int target = n - 1;
  if (column_ > target) LineEnd();
  if (column_ < target) Raw(std::string(static_cast<size_t>(target - column_), ' '));
}

void OutputChannel::LineEnd() {
  line_.append(kLineEnd);
  column_ = 0;
  Emit();
}

void OutputChannel::FormFeedLine() {
  line_.push_back('\f');
  LineEnd();
}

void OutputChannel::ZoneLine(std::initializer_list<FormItem> items) {
  size_t left = items.size();
  for (const FormItem& item : items) {
    if (const auto* text = std::get_if<std::string_view>(&item))
      Text(*text);
    else
      Number(std::get<int32_t>(item));
    if (--left == 0) break;
    const size_t blanks = static_cast<size_t>(kZoneWidth - column_ % kZoneWidth);
    if (kind_ == Kind::kFile) {  // no width to watch: the blanks go straight in
      line_.append(blanks, ' ');
      column_ += static_cast<int>(blanks);
    } else {
      Raw(kBlanks.substr(0, blanks));
    }
  }
  LineEnd();
}

void OutputChannel::Flush() {
  if (!line_.empty()) Emit();
}

}  // namespace est
