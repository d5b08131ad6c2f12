#include "tools/float_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "textout/decimal_text.h"

// The method: a float is c * 2^q. Every decimal that reads back as it lies in
// the rounding interval between the midpoints to its two neighbours (its ends
// included when c is even). Scaled by 10^-k, with k chosen so that the
// interval is between 1 and 10 units wide, the interval holds at most one
// multiple of 10 and at least one whole number. So the shortest decimal is
// that multiple of 10 when there is one, and otherwise the nearer of
// floor(v) and floor(v) + 1 that lies inside (ties to even).
//
// The scaled ends and value are worked out as 4x their value in 32.32 fixed
// point, from a 64-bit power of ten rounded up. That is a little above the
// true value, but by less than half a unit of the last place, while a scaled
// end that is not a whole number has a fraction of at least one unit: so
// comparing them with whole numbers is exact. Every float has been checked
// against the library (bench/float_text_check).

namespace est {
namespace {

// Unsigned integers of up to 192 bits, for working out the tables when
// compiling.
struct Big {
  std::array<uint32_t, 6> w{};  // least significant first
};

constexpr Big BigOf(uint64_t v) {
  Big b;
  b.w[0] = static_cast<uint32_t>(v);
  b.w[1] = static_cast<uint32_t>(v >> 32);
  return b;
}

constexpr Big MulSmall(Big a, uint32_t m) {
  uint64_t carry = 0;
  for (uint32_t& x : a.w) {
    const uint64_t t = uint64_t{x} * m + carry;
    x = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  return a;
}

// Divides a by d in place and returns the remainder.
constexpr uint32_t DivSmall(Big& a, uint32_t d) {
  uint64_t rem = 0;
  for (size_t i = a.w.size(); i-- > 0;) {
    const uint64_t t = (rem << 32) | a.w[i];
    a.w[i] = static_cast<uint32_t>(t / d);
    rem = t % d;
  }
  return static_cast<uint32_t>(rem);
}

// 10^0 to 10^45.
constexpr std::array<Big, 46> MakeTens() {
  std::array<Big, 46> tens{};
  tens[0] = BigOf(1);
  for (size_t i = 1; i < tens.size(); ++i) tens[i] = MulSmall(tens[i - 1], 10);
  return tens;
}

constexpr std::array<Big, 46> kBigTens = MakeTens();

constexpr Big ShiftLeft(const Big& a, int n) {
  Big b;
  for (int i = static_cast<int>(a.w.size()) - 1; i >= 0; --i) {
    const int from = i - n / 32;
    uint64_t v = 0;
    if (from >= 0) v = uint64_t{a.w[from]} << (n % 32);
    if (from >= 1 && n % 32 != 0) v |= a.w[from - 1] >> (32 - n % 32);
    b.w[i] = static_cast<uint32_t>(v);
  }
  return b;
}

constexpr int BitLength(const Big& a) {
  for (size_t i = a.w.size(); i-- > 0;)
    if (a.w[i] != 0) return static_cast<int>(i * 32) + std::bit_width(a.w[i]);
  return 0;
}

constexpr bool Bit(const Big& a, int i) { return (a.w[i / 32] >> (i % 32)) & 1; }

constexpr bool LessEqual(const Big& a, const Big& b) {
  for (size_t i = a.w.size(); i-- > 0;)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
  return true;
}

// The top 64 bits of a (which has at least 64), rounded up when any bit
// below them is set.
constexpr uint64_t Top64RoundedUp(const Big& a) {
  const int length = BitLength(a);
  uint64_t top = 0;
  for (int i = length - 1; i >= length - 64; --i) top = (top << 1) | Bit(a, i);
  bool below = false;
  for (int i = length - 65; i >= 0; --i) below = below || Bit(a, i);
  return top + below;
}

// The powers 10^-k, k from kMinK to kMaxK, as 64-bit numbers with the top bit
// set, rounded up: g(k) = ceil(10^-k * 2^(63 - e2(k))), e2(k) = floor(log2 10^-k).
constexpr int kMinK = -45, kMaxK = 31;

constexpr int Log2Floor10(int m) {  // floor(log2 10^m)
  return m >= 0 ? BitLength(kBigTens[m]) - 1 : -BitLength(kBigTens[-m]);
}

constexpr std::array<uint64_t, kMaxK - kMinK + 1> MakePowers() {
  std::array<uint64_t, kMaxK - kMinK + 1> powers{};
  for (int k = kMinK; k <= kMaxK; ++k) {
    uint64_t g;
    if (k <= 0) {
      const Big& p = kBigTens[-k];
      g = BitLength(p) <= 64 ? (p.w[0] | uint64_t{p.w[1]} << 32) << (64 - BitLength(p))
                             : Top64RoundedUp(p);
    } else {
      // 2^(63 + bits of 10^k) / 10^k, by k divisions by ten.
      Big n = ShiftLeft(BigOf(1), 63 + BitLength(kBigTens[k]));
      bool inexact = false;
      for (int i = 0; i < k; ++i) inexact = DivSmall(n, 10) != 0 || inexact;
      g = (n.w[0] | uint64_t{n.w[1]} << 32) + inexact;
    }
    powers[k - kMinK] = g;
  }
  return powers;
}

constexpr auto kPowers = MakePowers();
static_assert(kPowers[0 - kMinK] == uint64_t{1} << 63);
static_assert(kPowers[-1 - kMinK] == uint64_t{10} << 60);
static_assert(kPowers[1 - kMinK] == 0xCCCCCCCCCCCCCCCDu);  // 2^67 / 10, rounded up

// For each biased exponent and whether the fraction is zero: the power of
// ten g(k), k, the shift h of the scaled significand, and the distance down
// to the lower midpoint in quarters of the spacing (1 where the float below
// is nearer, at a power of two).
struct Scale {
  uint64_t g;
  int32_t k;
  uint8_t h;
  uint8_t gap;
};

// 10^k <= t * 2^e, all in whole numbers.
constexpr bool PowerAtMost(int k, uint32_t t, int e) {
  const Big left = ShiftLeft(kBigTens[k > 0 ? k : 0], e < 0 ? -e : 0);
  const Big right = ShiftLeft(MulSmall(kBigTens[k < 0 ? -k : 0], t), e > 0 ? e : 0);
  return LessEqual(left, right);
}

constexpr std::array<Scale, 512> MakeScales() {
  std::array<Scale, 512> scales{};
  for (int biased = 0; biased < 255; ++biased) {
    for (int zero = 0; zero < 2; ++zero) {
      const int q = (biased > 0 ? biased : 1) - 150;
      const bool nearerBelow = zero && biased > 1;
      // The interval is 2^q wide, or 3/4 of that at a power of two.
      const uint32_t t = nearerBelow ? 3 : 1;
      const int e = nearerBelow ? q - 2 : q;
      int k = (q * 78913) >> 18;  // about floor(q log10 2); made exact below
      while (!PowerAtMost(k, t, e)) --k;
      while (PowerAtMost(k + 1, t, e)) ++k;
      // 4x the scaled value in 32.32 fixed point is the high half of
      // (c << h) * g; (4c + 2) << h stays below 2^64.
      const int h = q + Log2Floor10(-k) + 33;
      if (k < kMinK || k > kMaxK || h < 32 || h > 37) throw "scale out of range";
      scales[biased * 2 + zero] = {kPowers[k - kMinK], k, static_cast<uint8_t>(h),
                                   static_cast<uint8_t>(nearerBelow ? 1 : 2)};
    }
  }
  return scales;
}

constexpr auto kScales = MakeScales();

// 4x a scaled value in 32.32 fixed point (cp is the significand shifted by
// h + 32): the high half of the product.
inline uint64_t Scaled(uint64_t g, uint64_t cp) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(g) * cp) >> 64);
}

constexpr uint32_t kTens[] = {1,      10,      100,      1000,      10000,
                              100000, 1000000, 10000000, 100000000, 1000000000};

inline int DecimalLength(uint32_t x) {
  const int guess = (std::bit_width(x | 1) * 1233) >> 12;
  return guess + 1 - (x < kTens[guess]);
}

// Fixed form is no longer than scientific for these first-digit exponents.
inline bool FixedForm(int n, int e) {
  const int many = n > 1;  // scientific has a point
  return static_cast<unsigned>(e + 3 + many) <= static_cast<unsigned>(n + 6 + 2 * many);
}

// Zero, inf and nan, kept out of the way of the common path.
[[gnu::noinline, gnu::cold]] char* PutRare(char* p, float v) {
  if (v == 0) {
    *p = '-';
    p += std::signbit(v);
    *p = '0';
    return p + 1;
  }
  return std::to_chars(p, p + 24, v).ptr;
}

// The forms that rates seldom take: scientific, nine digits, and whole
// numbers from 10^7 up, which fixed form writes in full rather than as their
// shortest digits and zeros. The n digits are worth 10^e for the first.
[[gnu::noinline]] char* PutOtherForm(char* p, uint32_t bits, uint32_t digits, int exp10) {
  for (; digits % 10 == 0; digits /= 10) ++exp10;
  const int n = DecimalLength(digits);
  const int e = exp10 + n - 1;
  char d[16] = {};  // n is at least 1, which the compiler cannot see
  for (int i = n; i-- > 0; digits /= 10) d[i] = static_cast<char>('0' + digits % 10);
  if (!FixedForm(n, e)) {
    *p++ = d[0];
    if (n > 1) {
      *p++ = '.';
      p = std::copy(d + 1, d + n, p);
    }
    const unsigned magnitude = e < 0 ? -e : e;
    const char exponent[4] = {'e', e < 0 ? '-' : '+', static_cast<char>('0' + magnitude / 10),
                              static_cast<char>('0' + magnitude % 10)};
    return std::copy(exponent, exponent + 4, p);
  }
  if (e < 0) {
    *p++ = '0';
    *p++ = '.';
    p = std::fill_n(p, -e - 1, '0');
    return std::copy(d, d + n, p);
  }
  if (e >= n - 1) {
    // Every float whose shortest decimal is whole is itself whole.
    const float magnitude = std::bit_cast<float>(bits & 0x7FFFFFFF);
    return std::to_chars(p, p + 24, static_cast<uint64_t>(magnitude)).ptr;
  }
  p = std::copy(d, d + e + 1, p);
  *p++ = '.';
  return std::copy(d + e + 1, d + n, p);
}

}  // namespace

char* PutShortest(char* p, float v) {
  const uint32_t bits = std::bit_cast<uint32_t>(v);
  const uint32_t fraction = bits & 0x7FFFFF;
  const uint32_t biased = (bits >> 23) & 0xFF;
  uint32_t c, index;
  if (biased - 1 < 254) {
    c = fraction | 0x800000;
    index = biased * 2 + (fraction == 0);
  } else if (biased == 0 && fraction != 0) {
    c = fraction;  // subnormal: the spacing of the smallest normal binade
    index = 2;
  } else {
    return PutRare(p, v);
  }
  *p = '-';
  p += bits >> 31;

  // Each end and the value, scaled and times 4, in 32.32 fixed point: a
  // whole number has no fraction bits, any other has at least one, so
  // comparing them with whole numbers is exact.
  const Scale scale = kScales[index];
  const uint32_t cb = c << 2;
  const uint64_t vb = Scaled(scale.g, uint64_t{cb} << scale.h);
  const uint64_t vbl = Scaled(scale.g, uint64_t{cb - scale.gap} << scale.h);
  const uint64_t vbr = Scaled(scale.g, uint64_t{cb + 2} << scale.h);
  const uint32_t open = c & 1;  // the interval's ends read back as v for even c only
  constexpr int kUnit = 34;     // 1 in the scaled value

  uint32_t digits;
  int exp10 = scale.k;
  const uint32_t s = static_cast<uint32_t>(vb >> kUnit);
  const uint64_t s10 = s / 10;
  const bool downIn = vbl + open <= (s10 * 10) << kUnit;
  const bool upIn = ((s10 * 10 + 10) << kUnit) + open <= vbr;
  if (downIn != upIn) {
    digits = static_cast<uint32_t>(s10) + upIn;  // zeros at the end go below
    ++exp10;
  } else {
    const bool sIn = vbl + open <= uint64_t{s} << kUnit;
    const bool tIn = (uint64_t{s + 1} << kUnit) + open <= vbr;
    if (sIn != tIn) {
      digits = s + tIn;
    } else {
      const uint64_t middle = uint64_t{2 * s + 1} << (kUnit - 1);  // between s and s + 1
      digits = s + (vb > middle || (vb == middle && (s & 1)));
    }
  }

  if (digits >= 100000000) return PutOtherForm(p, bits, digits, exp10);
  // The places of the first and last digits other than 0 tell how many
  // digits there are, without dividing.
  const uint64_t bytes = decimal::EightDigits(digits);
  const int lead = __builtin_ctzll(bytes) >> 3, trail = __builtin_clzll(bytes) >> 3;
  const int e = exp10 + 7 - lead;  // of the first digit
  const int n = 8 - lead - trail;
  // Fixed form, the point at most four places from the first digit.
  if (static_cast<unsigned>(e + 3) > 7) return PutOtherForm(p, bits, digits, exp10);
  // The digits and zeros after them, the first in the lowest byte (as the
  // words are stored).
  const uint64_t word = (bytes >> (8 * lead)) + 0x3030303030303030u;
  if (e < 0) {
    decimal::Store8(p, 0x3030303030302E30u);  // "0.000000"
    decimal::Store8(p + 1 - e, word);
    return p + n + 1 - e;
  }
  decimal::Store8(p, word);
  if (e >= n - 1) return p + e + 1;
  p[e + 1] = '.';
  decimal::Store8(p + e + 2, word >> (8 * e + 8));
  return p + n + 1;
}

}  // namespace est
