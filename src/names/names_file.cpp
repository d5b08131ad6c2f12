#include "names/names_file.h"

#include <algorithm>
#include <cstring>

namespace est {

namespace {

// A whole number item: blanks around it allowed, "-" for a negative one,
// decimal digits, and a value that fits in 32 bits. Read by hand: every
// record holds two, and a library call for each costs more than the rest of
// the line's reading.
bool ParseWhole(std::string_view text, int32_t& out) {
  const char* first = text.data();
  const char* last = first + text.size();
  while (first < last && *first == ' ') ++first;
  while (last > first && last[-1] == ' ') --last;
  const bool negative = first < last && *first == '-';
  if (negative) ++first;
  if (first == last) return false;
  // The magnitude stops growing past the largest one allowed, so leading
  // zeros are taken and no digit count can overflow it.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t v = 0;
  for (; first < last; ++first) {
    const unsigned d = static_cast<unsigned char>(*first) - unsigned{'0'};
    if (d > 9) return false;
    v = v * 10 + d;
    if (v > limit) return false;
  }
  out = negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return true;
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
    std::string_view line;
    if (!source_.ReadLineView(line, cut)) return false;
    // A line cut at the bound is longer than any record: not one.
    if (!cut && ParseNameLine(line, record_)) pending_ = true;
  }
  return true;
}

const NameRecord* NamesReader::Next() {
  if (!HasRecord()) return nullptr;
  pending_ = false;
  return &record_;
}

}  // namespace est
