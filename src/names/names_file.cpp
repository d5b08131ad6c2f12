#include "names/names_file.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>

#include "textout/byte_scan.h"

namespace est {

namespace {

bool ParseWhole(std::string_view text, int32_t& out) {
  size_t i = 0, end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  bool negative = false;
  if (i < end && text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i == end) return false;
  if (end - i <= 9) {
    // Nine digits or fewer cannot overflow: no limit to watch.
    int32_t small = 0;
    for (; i < end; ++i) {
      const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) return false;
      small = small * 10 + static_cast<int32_t>(digit);
    }
    out = negative ? -small : small;
    return true;
  }
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < end; ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
    if (digit > 9) return false;
    value = value * 10 + digit;
    if (value > kLimit) return false;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

bool ParseNameLine(std::string_view line, NameRecord& out) {
  const char* const p = line.data();
  const size_t n = line.size();
  size_t i = 0;
  // One item from i, leaving i on the comma after it or at the line end.
  auto item = [&](std::string_view& text) __attribute__((always_inline)) {
    if (i < n && p[i] == '"') {
      // The closing quote: one followed by a comma or the line end.
      size_t j = i + 1;
      for (;;) {
        j = scan::Find(line, j, '"');
        if (j == n) return false;
        if (j + 1 == n || p[j + 1] == ',') break;
        ++j;
      }
      text = std::string_view(p + i + 1, j - i - 1);
      i = j + 1;
    } else {
      const size_t j = scan::Find(line, i, ',');
      text = std::string_view(p + i, j - i);
      i = j;
    }
    return true;
  };
  auto comma = [&] __attribute__((always_inline)) { return i++ < n; };
  std::string_view income, balance;
  return item(out.name) && comma() && item(out.address) && comma() && item(out.cityStateZip) &&
         comma() && item(out.phone) && comma() && item(out.ssn) && comma() && item(income) &&
         ParseWhole(income, out.totalIncome) && comma() && item(balance) &&
         ParseWhole(balance, out.netBalance) && comma() && item(out.date) && i == n;
}

bool NamesReader::HasRecord() {
  while (!pending_) {
    std::string_view line;
    if (!source_.ReadLineView(line_, line)) return false;
    if (ParseNameLine(line, record_)) pending_ = true;
  }
  return true;
}

const NameRecord* NamesReader::Next() {
  if (!HasRecord()) return nullptr;
  pending_ = false;
  return &record_;
}

}  // namespace est
