#include "names/names_file.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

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

  // The line as the save writes it: the six texts quoted and holding no
  // quote, the two numbers bare. Its twelve quotes, found at once, give
  // every item; the checks on them (none of which waits on an item before
  // it) are those the walk below makes on such a line, with its outcome.
  if (n >= 12 && n <= 256 && p[0] == '"' && p[n - 1] == '"') {
    uint64_t marks[4];
    scan::Mark(line, '"', marks);
    size_t q[12];
    size_t count = 0;
    for (size_t w = 0; w * 64 < n && count <= 12; ++w)
      for (uint64_t m = marks[w]; m != 0 && count <= 12; m &= m - 1, ++count)
        if (count < 12) q[count] = w * 64 + static_cast<size_t>(std::countr_zero(m));
    if (count == 12 && p[q[9] + 1] == ',') {
      bool simple = true;
      for (int t = 1; t < 9; t += 2) simple &= p[q[t] + 1] == ',' && q[t + 1] == q[t] + 2;
      const size_t c1 = scan::Find(line, q[9] + 2, ',');
      const size_t c2 = scan::Find(line, std::min(c1 + 1, n), ',');
      if (simple && c2 + 1 == q[10]) {
        out.name = std::string_view(p + 1, q[1] - 1);
        out.address = std::string_view(p + q[2] + 1, q[3] - q[2] - 1);
        out.cityStateZip = std::string_view(p + q[4] + 1, q[5] - q[4] - 1);
        out.phone = std::string_view(p + q[6] + 1, q[7] - q[6] - 1);
        out.ssn = std::string_view(p + q[8] + 1, q[9] - q[8] - 1);
        out.date = std::string_view(p + q[10] + 1, n - q[10] - 2);
        return ParseWhole(std::string_view(p + q[9] + 2, c1 - q[9] - 2), out.totalIncome) &&
               ParseWhole(std::string_view(p + c1 + 1, c2 - c1 - 1), out.netBalance);
      }
    }
  }

  // Any other line, item by item.
  size_t i = 0;
  // One item from i, leaving i on the comma after it or at the line end.
  auto item = [&](std::string_view & text) __attribute__((always_inline)) {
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
    bool cut;
    if (!source_.ReadLine(line_, cut)) return false;
    // A line cut at the bound is longer than any record: not one.
    if (!cut && ParseNameLine(line_, record_)) pending_ = true;
  }
  return true;
}

const NameRecord* NamesReader::Next() {
  if (!HasRecord()) return nullptr;
  pending_ = false;
  return &record_;
}

}  // namespace est
