#include "platform/web/web_float.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/float_text.h"

namespace est::web {
namespace {

// A decimal d1.d2d3... x 10^exp of `count` digits.
struct Decimal {
  char digits[20];
  int count = 0;
  int exp = 0;
};

// The decimal printf writes as "%.*e": correctly rounded to `precision`
// digits.
Decimal Rounded(double m, int precision) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*e", precision - 1, m);
  Decimal d;
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p != '.') d.digits[d.count++] = *p;
  d.exp = std::atoi(p + 1);
  return d;
}

// The same count of digits one unit higher in the last place.
Decimal NextUp(Decimal d) {
  int i = d.count - 1;
  while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
  if (i >= 0) {
    ++d.digits[i];
  } else {
    d.digits[0] = '1';  // 9.99 up is 1.00 x 10 more
    ++d.exp;
  }
  return d;
}

// The powers of ten that double holds exactly.
constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Whether strtof reads the decimal back as `v`.
bool StrtofReadsBack(const Decimal& d, float v) {
  char text[40];
  std::memcpy(text, d.digits, static_cast<size_t>(d.count));
  std::snprintf(text + d.count, sizeof text - static_cast<size_t>(d.count), "e%d",
                d.exp - (d.count - 1));
  return std::strtof(text, nullptr) == v;
}

// Whether the decimal reads back as `v` (positive): decided in double where
// its value, formed there within half a unit of its last place, is clearly
// inside or outside the halfway points to v's neighbours (exact in
// double); by strtof itself near them.
bool ReadsBackAs(const Decimal& d, float v) {
  const int k = d.exp - (d.count - 1);
  const float below = std::nextafter(v, 0.0f);
  const float above = std::nextafter(v, std::numeric_limits<float>::infinity());
  if (k < -22 || k > 22 || d.count > 15 || std::isinf(above)) return StrtofReadsBack(d, v);
  int64_t whole = 0;
  for (int i = 0; i < d.count; ++i) whole = whole * 10 + (d.digits[i] - '0');
  const double c =
      k >= 0 ? static_cast<double>(whole) * kTens[k] : static_cast<double>(whole) / kTens[-k];
  const double low = (static_cast<double>(v) + below) / 2;
  const double high = (static_cast<double>(v) + above) / 2;
  // Two units of c's last place, or more: c's own error and that of the
  // sums below together are less.
  const double margin = c * 0x1p-51;
  if (c > low + margin && c < high - margin) return true;
  if (c < low - margin || c > high + margin) return false;
  return StrtofReadsBack(d, v);
}

// The digits of `precision` correctly rounded, as Rounded gives them, found
// in double: the value scaled by an exact power of ten in one rounded step,
// then rounded to a whole number, with printf only where that step leaves
// the rounding open (just at a half) or the scale is beyond the exact
// powers. printf of a double works in long double, which the browser's
// machine has only in software: it costs more than all the rest of a row.
Decimal RoundedFast(double m, int precision) {
  int exp = static_cast<int>(std::floor(std::log10(m)));
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int scale = precision - 1 - exp;
    if (scale < -22 || scale > 22) break;
    const double scaled = scale >= 0 ? m * kTens[scale] : m / kTens[-scale];
    const double whole = std::nearbyint(scaled);
    const double unit = scaled * 0x1p-52;  // a unit of its last place, or more
    if (std::fabs(std::fabs(scaled - whole) - 0.5) <= 2 * unit) break;
    // Fewer or more digits than asked: the exponent was one off.
    if (whole < kTens[precision - 1]) {
      --exp;
      continue;
    }
    if (whole >= kTens[precision]) {
      if (scaled < kTens[precision]) {
        // Rounded up to the next power of ten: 9.99 is 1.00 x 10 more.
        Decimal d;
        d.count = precision;
        d.exp = exp + 1;
        d.digits[0] = '1';
        std::memset(d.digits + 1, '0', static_cast<size_t>(precision - 1));
        return d;
      }
      ++exp;
      continue;
    }
    Decimal d;
    d.count = precision;
    d.exp = exp;
    auto n = static_cast<uint64_t>(whole);
    for (int i = precision - 1; i >= 0; --i, n /= 10) d.digits[i] = static_cast<char>('0' + n % 10);
    return d;
  }
  return Rounded(m, precision);
}

// The digits of `precision` that read back as `m`, if any: the correctly
// rounded ones, or just above a power of two (where the gap below is half
// the gap above, so the digits rounded down may fall outside what reads
// back while the next ones up still read back) the next ones up.
std::optional<Decimal> ReadingBack(float m, int precision) {
  const Decimal d = RoundedFast(m, precision);
  if (ReadsBackAs(d, m)) return d;
  int exp = 0;
  if (std::frexp(m, &exp) == 0.5f && precision < 9) {
    const Decimal up = NextUp(d);
    if (ReadsBackAs(up, m)) return up;
  }
  return std::nullopt;
}

// The shortest digits that read back as `m` (positive, finite); of two of
// that length, the nearer. Nine digits always read back, and when some
// count does, every larger one does: the shortest is found by halving.
Decimal ShortestOf(float m) {
  int lo = 1, hi = 9;
  std::optional<Decimal> best = ReadingBack(m, 9);
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (std::optional<Decimal> d = ReadingBack(m, mid)) {
      best = d;
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return *best;
}

char* Exponent(char* p, int exp) {
  *p++ = exp < 0 ? '-' : '+';
  const int e = exp < 0 ? -exp : exp;  // at most 45 for a float
  *p++ = static_cast<char>('0' + e / 10);
  *p++ = static_cast<char>('0' + e % 10);
  return p;
}

}  // namespace

char* ShortestFloat(char* first, float v) {
  char* p = first;
  if (std::signbit(v)) *p++ = '-';
  const float m = std::fabs(v);
  if (std::isnan(v) || std::isinf(v)) {
    const char* word = std::isnan(v) ? "nan" : "inf";
    std::memcpy(p, word, 3);
    return p + 3;
  }
  if (m == 0.0f) {
    *p = '0';
    return p + 1;
  }
  Decimal d = ShortestOf(m);
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;

  // Scientific: d[.ddd]e±XX.
  char sci[kFloatTextRoom];
  char* s = sci;
  *s++ = d.digits[0];
  if (d.count > 1) {
    *s++ = '.';
    std::memcpy(s, d.digits + 1, static_cast<size_t>(d.count - 1));
    s += d.count - 1;
  }
  *s++ = 'e';
  s = Exponent(s, d.exp);

  // Fixed: the digits with the point among them, or after "0." and zeros.
  char fixed[64];
  char* f = fixed;
  if (d.exp >= d.count - 1) {
    // A whole number is written as printf's "%.0f" writes it: every digit
    // exact, not the shortest digits followed by zeros.
    f += std::snprintf(fixed, sizeof fixed, "%.0f", static_cast<double>(m));
  } else if (d.exp >= 0) {
    const int whole = d.exp + 1;
    std::memcpy(f, d.digits, static_cast<size_t>(whole));
    f += whole;
    *f++ = '.';
    std::memcpy(f, d.digits + whole, static_cast<size_t>(d.count - whole));
    f += d.count - whole;
  } else {
    *f++ = '0';
    *f++ = '.';
    for (int i = 0; i < -d.exp - 1; ++i) *f++ = '0';
    std::memcpy(f, d.digits, static_cast<size_t>(d.count));
    f += d.count;
  }

  // The shorter; fixed when they are as long.
  const char* from = f - fixed <= s - sci ? fixed : sci;
  const char* to = from == fixed ? f : s;
  std::memcpy(p, from, static_cast<size_t>(to - from));
  return p + (to - from);
}

char* Scientific(char* first, double v, int precision) {
  return first + std::snprintf(first, kFloatTextRoom, "%.*e", precision, v);
}

}  // namespace est::web

#ifdef __EMSCRIPTEN__
namespace est {
char* ShortestFloatText(char* first, float v) { return web::ShortestFloat(first, v); }
char* ScientificText(char* first, double v, int precision) {
  return web::Scientific(first, v, precision);
}
}  // namespace est
#endif
