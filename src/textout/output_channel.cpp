// The date text, the record form and the output channel with its column,
// printer width, tab, zones and line-at-a-time hand-over to the sink.
#include "textout/textout.h"

namespace est {
namespace {

constexpr int kPrinterWidth = 80;
constexpr int kZoneWidth = 14;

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
  for (char ch : text) {
    line_.push_back(ch);
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\r') {
      column_ = 0;
    } else if (c >= 32) {
      ++column_;
      // The printer starts a new line as soon as column 80 is filled.
      if (kind_ == Kind::kPrinter && column_ >= kPrinterWidth) LineEnd();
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
    if (--left > 0) Raw(std::string(static_cast<size_t>(kZoneWidth - column_ % kZoneWidth), ' '));
  }
  LineEnd();
}

void OutputChannel::Flush() {
  if (!line_.empty()) Emit();
}

}  // namespace est
