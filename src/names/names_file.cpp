#include "names/names_file.h"

#include <charconv>

#include "fast/bytes.h"

namespace est {

namespace {

// A whole number from `p` to no further than `end`: blanks, "-" for a
// negative one, decimal digits, blanks, and a value that fits in 32 bits;
// `p` is left after it.
[[gnu::always_inline]] inline bool ReadWhole(const char*& p, const char* end, int32_t& out) {
  while (p < end && *p == ' ') ++p;
  const auto [stop, ec] = std::from_chars(p, end, out);
  if (ec != std::errc{}) return false;
  p = stop;
  while (p < end && *p == ' ') ++p;
  return true;
}

}  // namespace

bool ParseNameLine(std::string_view line, NameRecord& out) {
  const char* const begin = line.data();
  const char* p = begin;
  const char* const end = p + line.size();
  // A quoted item from p (on its opening quote), leaving p after its
  // closing quote: one followed by a comma or the line end.
  auto quoted = [&](std::string_view & text) __attribute__((always_inline)) {
    const char* q = p + 1;
    for (;;) {
      q = fast::FindQuote(q, begin, end);
      if (q == nullptr) return false;
      if (q + 1 == end || q[1] == ',') break;
      ++q;
    }
    text = std::string_view(p + 1, static_cast<size_t>(q - p - 1));
    p = q + 1;
    return true;
  };
  // One text item, leaving p on the comma after it or at the line end.
  // Inlined: the exports, the report and the labels read a million lines.
  auto item = [&](std::string_view & text) __attribute__((always_inline)) {
    if (p < end && *p == '"') return quoted(text);
    const char* q = p;
    while (q < end && *q != ',') ++q;
    text = std::string_view(p, static_cast<size_t>(q - p));
    p = q;
    return true;
  };
  // A number item: unquoted (as the program writes it) it is read straight
  // from the line; quoted, from within its quotes.
  auto number = [&](int32_t & v) __attribute__((always_inline)) {
    if (p < end && *p == '"') {
      std::string_view text;
      if (!quoted(text)) return false;
      const char* q = text.data();
      return ReadWhole(q, text.data() + text.size(), v) && q == text.data() + text.size();
    }
    return ReadWhole(p, end, v) && (p == end || *p == ',');
  };
  auto comma = [&] { return p++ < end; };
  return item(out.name) && comma() && item(out.address) && comma() && item(out.cityStateZip) &&
         comma() && item(out.phone) && comma() && item(out.ssn) && comma() &&
         number(out.totalIncome) && comma() && number(out.netBalance) && comma() &&
         item(out.date) && p == end;
}

bool NamesReader::HasRecord() {
  while (!pending_) {
    bool cut;
    std::string_view line;
    if (!source_.ReadLineView(line, cut)) return false;
    if (!sawRecord_ && firstLine_.empty() && !line.empty()) {
      firstLine_ = line.substr(0, 256);
    }
    // A line cut at the bound is longer than any record: not one.
    if (!cut && ParseNameLine(line, record_)) {
      sawRecord_ = true;
      pending_ = true;
      if (filter_) Filter();
    }
  }
  return true;
}

void NamesReader::Filter() {
  std::string_view* texts[] = {&record_.name,  &record_.address, &record_.cityStateZip,
                               &record_.phone, &record_.ssn,     &record_.date};
  for (size_t i = 0; i < std::size(texts); ++i) {
    held_[i] = filter_(*texts[i]);
    *texts[i] = held_[i];
  }
}

const NameRecord* NamesReader::Next() {
  if (!HasRecord()) return nullptr;
  pending_ = false;
  return &record_;
}

}  // namespace est
