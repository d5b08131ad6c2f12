#include "platform/web/web_float.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/float_text.h"

namespace est::web {
namespace {

// A decimal d1.d2d3... x 10^exp with no trailing zero digit.
struct Decimal {
  char digits[12];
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

bool ReadsBackAs(const Decimal& d, float v) {
  char text[40];
  std::memcpy(text, d.digits, static_cast<size_t>(d.count));
  std::snprintf(text + d.count, sizeof text - static_cast<size_t>(d.count), "e%d",
                d.exp - (d.count - 1));
  return std::strtof(text, nullptr) == v;
}

// The shortest digits that read back as `m` (positive, finite); of two of
// that length, the nearer.
Decimal ShortestOf(float m) {
  const double exact = m;
  for (int precision = 1;; ++precision) {
    Decimal d = Rounded(exact, precision);
    if (ReadsBackAs(d, m)) return d;
    // Just above a power of two the float below is nearer than the one
    // above, so the digits rounded down may fall outside what reads back
    // while the next ones up still read back.
    if (precision < 9) {
      const Decimal up = NextUp(d);
      if (ReadsBackAs(up, m)) return up;
    }
  }
}

char* Exponent(char* p, int exp) {
  *p++ = exp < 0 ? '-' : '+';
  const int e = exp < 0 ? -exp : exp;
  if (e < 10) *p++ = '0';
  return p + std::snprintf(p, 8, "%d", e);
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
