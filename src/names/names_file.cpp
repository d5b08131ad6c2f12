#include "names/names_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>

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
  const char* p = line.data();
  const char* const end = p + line.size();
  // One item from p, leaving p on the comma after it or at the line end.
  // Inlined: the exports, the report and the labels read a million lines.
  auto item = [&](std::string_view & text) __attribute__((always_inline)) {
    if (p < end && *p == '"') {
      // The closing quote: one followed by a comma or the line end.
      const char* q = p + 1;
      for (;;) {
        q = static_cast<const char*>(std::memchr(q, '"', static_cast<size_t>(end - q)));
        if (q == nullptr) return false;
        if (q + 1 == end || q[1] == ',') break;
        ++q;
      }
      text = std::string_view(p + 1, static_cast<size_t>(q - p - 1));
      p = q + 1;
    } else {
      // Unquoted items are the two numbers, a few bytes each: a plain look
      // costs less than a library call.
      const char* q = p;
      while (q < end && *q != ',') ++q;
      text = std::string_view(p, static_cast<size_t>(q - p));
      p = q;
    }
    return true;
  };
  auto comma = [&] { return p++ < end; };
  std::string_view income, balance;
  return item(out.name) && comma() && item(out.address) && comma() && item(out.cityStateZip) &&
         comma() && item(out.phone) && comma() && item(out.ssn) && comma() && item(income) &&
         ParseWhole(income, out.totalIncome) && comma() && item(balance) &&
         ParseWhole(balance, out.netBalance) && comma() && item(out.date) && p == end;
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
