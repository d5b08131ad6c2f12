#include "app/float_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

// The method: a float is c * 2^q. Every decimal that reads back as it lies in
// the rounding interval between the midpoints to its two neighbours (its ends
// included when c is even). Scaled by 10^-k, with k chosen so that the
// interval is between 1 and 10 units wide, the interval holds at most one
// multiple of 10 and at least one whole number. So the shortest decimal is
// that multiple of 10 when there is one, and otherwise the nearer of
// floor(v) and floor(v) + 1 that lies inside (ties to even).
//
// The scaled ends and value are worked out as 4x their value in 64.64 fixed
// point, from a 64-bit power of ten rounded up. That product is a little
// above the true one, but by less than 2^-33, while a scaled end that is not
// a whole number is more than 2^-32 from one: so the integer part of the
// product is exact and its top 32 fraction bits say whether the true value is
// a whole number. Every float has been checked against the library.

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

// For each biased exponent and whether the fraction is zero: k, the shift h
// of the scaled significand, and the distance down to the lower midpoint in
// quarters of the spacing (1 where the float below is nearer, at a power of
// two).
struct Scale {
  int8_t k;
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
  for (int biased = 0; biased < 256; ++biased) {
    for (int zero = 0; zero < 2; ++zero) {
      const int q = (biased > 0 ? biased : 1) - 150;
      const bool nearerBelow = zero && biased > 1;
      // The interval is 2^q wide, or 3/4 of that at a power of two.
      const uint32_t t = nearerBelow ? 3 : 1;
      const int e = nearerBelow ? q - 2 : q;
      int k = (q * 78913) >> 18;  // about floor(q log10 2); made exact below
      while (!PowerAtMost(k, t, e)) --k;
      while (PowerAtMost(k + 1, t, e)) ++k;
      const int h = q + Log2Floor10(-k) + 1;
      if (biased < 255) {
        if (k < kMinK || k > kMaxK || h < 0 || h > 5) throw "scale out of range";
      }
      scales[biased * 2 + zero] = {static_cast<int8_t>(k), static_cast<uint8_t>(h),
                                   static_cast<uint8_t>(nearerBelow ? 1 : 2)};
    }
  }
  return scales;
}

constexpr auto kScales = MakeScales();

// 4x a scaled value as a whole number, with bit 0 set when 4x is not whole
// (the significand cp is already shifted by h).
inline uint32_t Scaled(uint64_t g, uint64_t cp) {
  const unsigned __int128 z = static_cast<unsigned __int128>(g) * cp;
  const uint64_t whole = static_cast<uint64_t>(z >> 64);
  const uint64_t fraction = static_cast<uint64_t>(z);
  return static_cast<uint32_t>(whole) | ((fraction >> 32) != 0);
}

// The eight decimal digits of x < 10^8, the first in the lowest byte: the
// halves, quarters and eighths are split in the lanes of one word.
inline uint64_t EightDigits(uint32_t x) {
  const uint64_t high = x / 10000, low = x % 10000;
  uint64_t z = high | (low << 32);
  const uint64_t hundreds = ((z * 10486) >> 20) & 0x0000007F0000007Fu;  // lanes / 100
  z = hundreds | ((z - hundreds * 100) << 16);
  const uint64_t tens = ((z * 103) >> 10) & 0x000F000F000F000Fu;  // lanes / 10
  z = tens | ((z - tens * 10) << 8);
  return z + 0x3030303030303030u;
}

constexpr uint32_t kTens[] = {1,      10,      100,      1000,      10000,
                              100000, 1000000, 10000000, 100000000, 1000000000};

inline int DigitCount(uint32_t x) {
  const int guess = (std::bit_width(x | 1) * 1233) >> 12;
  return guess + 1 - (x < kTens[guess]);
}

inline void Store8(char* p, uint64_t v) { std::memcpy(p, &v, 8); }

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

// A whole number from 2^24 up in fixed form is written in full, not as its
// shortest digits and zeros.
[[gnu::noinline, gnu::cold]] char* PutWhole(char* p, uint64_t v) {
  return std::to_chars(p, p + 24, v).ptr;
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

  const Scale scale = kScales[index];
  const uint64_t g = kPowers[scale.k - kMinK];
  const uint32_t cb = c << 2;
  const uint32_t vb = Scaled(g, uint64_t{cb} << scale.h);
  const uint32_t vbl = Scaled(g, uint64_t{cb - scale.gap} << scale.h);
  const uint32_t vbr = Scaled(g, uint64_t{cb + 2} << scale.h);
  const uint32_t open = c & 1;  // the interval's ends read back as v for even c only

  uint32_t digits;
  int exp10 = scale.k;
  const uint32_t s = vb >> 2;
  const uint32_t s10 = s / 10;
  const bool downIn = vbl + open <= s10 * 40;
  const bool upIn = s10 * 40 + 40 + open <= vbr;
  if (downIn != upIn) {
    digits = s10 + upIn;
    ++exp10;
    while (digits % 10 == 0) {
      digits /= 10;
      ++exp10;
    }
  } else {
    const bool sIn = vbl + open <= s * 4;
    const bool tIn = s * 4 + 4 + open <= vbr;
    if (sIn != tIn) {
      digits = s + tIn;
    } else {
      const uint32_t middle = s * 4 + 2;  // between s and s + 1
      digits = s + (vb > middle || (vb == middle && (s & 1)));
    }
  }

  const int n = DigitCount(digits);
  const int e = exp10 + n - 1;  // of the first digit
  uint64_t word;                // the first eight digits, the first in the lowest byte
  uint64_t ninth = 0;
  if (n <= 8) {
    word = EightDigits(digits) >> (64 - 8 * n);
  } else {
    const uint64_t rest = EightDigits(digits % 100000000);
    word = ('0' + digits / 100000000) | (rest << 8);
    ninth = rest >> 56;
  }

  const int many = n > 1;
  if (static_cast<unsigned>(e + 3 + many) <= static_cast<unsigned>(n + 6 + 2 * many)) {
    // Fixed is no longer than scientific.
    if (e < 0) {
      Store8(p, 0x3030303030302E30u);  // "0.000000"
      Store8(p + 1 - e, word);
      p[9 - e] = static_cast<char>(ninth);
      return p + n + 1 - e;
    }
    if (e < n - 1) {
      Store8(p, word);
      p[e + 1] = '.';
      Store8(p + e + 2, ((word >> (8 * e)) >> 8) | (ninth << (56 - 8 * e)));
      return p + n + 1;
    }
    if (biased > 150) return PutWhole(p, uint64_t{c} << (biased - 150));
    Store8(p, word);
    Store8(p + n, 0x3030303030303030u);
    return p + e + 1;
  }
  *p = static_cast<char>(word);
  if (many) {
    p[1] = '.';
    Store8(p + 2, (word >> 8) | (ninth << 56));
    p += n + 1;
  } else {
    ++p;
  }
  const unsigned magnitude = e < 0 ? -e : e;
  const char exponent[4] = {'e', e < 0 ? '-' : '+', static_cast<char>('0' + magnitude / 10),
                            static_cast<char>('0' + magnitude % 10)};
  std::memcpy(p, exponent, 4);
  return p + 4;
}

}  // namespace est
