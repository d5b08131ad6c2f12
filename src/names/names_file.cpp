#include "names/names_file.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textout/decimal_text.h"

namespace est {

namespace {

// A whole number from `p` to no further than `end`: blanks, "-" for a
// negative one, decimal digits, blanks, and a value that fits in 32 bits;
// `p` is left after it. Read by hand, not by std::from_chars: the two
// numbers of a record cost a tenth of the export's and the report's
// instructions through the library call, which their goal of 3 times cp
// does not leave room for (bench/names_export.sh). A unit test holds it to
// from_chars' answers.
[[gnu::always_inline]] inline bool ReadWhole(const char*& p, const char* end, int32_t& out) {
  while (p < end && *p == ' ') ++p;
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* const digits = p;
  // Up to seven digits at once where eight bytes can be read (every amount
  // that the program saves): no loop whose length follows the number.
  if (end - p >= 8) {
    const uint64_t values = decimal::DigitValues(decimal::Load8(p));
    const unsigned count = decimal::DigitCount(values);
    if (count - 1 < 7) {
      const uint32_t v = decimal::DigitsNumber(decimal::Leading(values, count));
      p += count;
      while (p < end && *p == ' ') ++p;
      out = negative ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
      return true;
    }
  }
  // The magnitude stops growing past the largest one allowed, so leading
  // zeros are taken and no digit count can overflow it.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t v = 0;
  for (; p < end; ++p) {
    const unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (d > 9) break;
    v = v * 10 + d;
    if (v > limit) return false;
  }
  if (p == digits) return false;
  while (p < end && *p == ' ') ++p;
  out = negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return true;
}

// The first double quote from `q` on, or nullptr; `begin` is where the line
// starts, so that the last bytes of a line can be looked at in one piece.
[[gnu::always_inline]] inline const char* FindQuote(const char* q, const char* begin,
                                                    const char* end) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: a quoted item is some 10 to 25 bytes long, too
  // short for a library search to pay for its call.
  const __m128i quote = _mm_set1_epi8('"');
  const auto quotes = [&quote](const char* at) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), quote)));
  };
  // Thirty-two bytes at once first: a saved item ends in them, so its
  // search takes no loop whose length follows the item.
  if (end - q >= 32) {
    const unsigned m = quotes(q) | quotes(q + 16) << 16;
    if (m != 0) return q + __builtin_ctz(m);
    q += 32;
  }
  while (end - q >= 16) {
    const unsigned m = quotes(q);
    if (m != 0) return q + __builtin_ctz(m);
    q += 16;
  }
  if (q < end && end - begin >= 16) {
    // The sixteen bytes that end the line, those before q left out.
    const char* const from = end - 16;
    const unsigned m = quotes(from) & ~0u << (q - from);
    return m != 0 ? from + __builtin_ctz(m) : nullptr;
  }
#else
  (void)begin;
#endif
  return static_cast<const char*>(std::memchr(q, '"', static_cast<size_t>(end - q)));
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
      q = FindQuote(q, begin, end);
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
    // A line cut at the bound is longer than any record: not one.
    if (!cut && ParseNameLine(line, record_)) {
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
