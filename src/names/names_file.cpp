#include "names/names_file.h"

#include <algorithm>
#include <charconv>

namespace est {

namespace {

// A whole number item: blanks around it allowed, "-" for a negative one,
// decimal digits, and a value that fits in 32 bits.
bool ParseWhole(std::string_view text, int32_t& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  while (first < last && *first == ' ') ++first;
  while (last > first && last[-1] == ' ') --last;
  // from_chars takes a "-" but never a "+" or a blank: the rule above.
  const auto [end, ec] = std::from_chars(first, last, out);
  return first < last && ec == std::errc() && end == last;
}

}  // namespace

bool ParseNameLine(std::string_view line, NameRecord& out) {
  size_t i = 0;
  const size_t n = line.size();
  // One item from i, leaving i on the comma after it or at the line end.
  auto item = [&](std::string_view & text) __attribute__((always_inline)) {
    if (i < n && line[i] == '"') {
      // The closing quote: one followed by a comma or the line end.
      size_t j = i + 1;
      for (;;) {
        j = line.find('"', j);
        if (j == std::string_view::npos) return false;
        if (j + 1 == n || line[j + 1] == ',') break;
        ++j;
      }
      text = line.substr(i + 1, j - i - 1);
      i = j + 1;
    } else {
      const size_t j = std::min(line.find(',', i), n);
      text = line.substr(i, j - i);
      i = j;
    }
    return true;
  };
  auto comma = [&] { return i++ < n; };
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
