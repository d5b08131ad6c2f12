// Whole numbers to and from decimal text eight digits at a time, for the
// rows of `est1040 estimate`: each of a row's fifty values and forty results
// would otherwise take a loop (or a library call) whose length, and so whose
// branches, varies from value to value.
#pragma once
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "fast/config.h"

namespace est::fast {

namespace portable {

// Writes u in decimal as std::to_chars does; needs 10 bytes of room.
inline char* PutUnsigned(char* p, uint32_t u) { return std::to_chars(p, p + 10, u).ptr; }

// The number that the `length` bytes at p spell (eight bytes at p may be
// read); `bad` is made nonzero when one of them is not a digit or there are
// eight or more.
inline uint32_t ShortDigits(const char* p, uint32_t length, uint64_t& bad) {
  uint32_t v = 0;
  if (length >= 8) {
    bad |= 1;
  } else if (length > 0) {
    const auto [stop, ec] = std::from_chars(p, p + length, v);
    bad |= (ec != std::errc{}) | (stop != p + length);
  }
  return v;
}

}  // namespace portable

#if EST_FAST_WORDS
namespace words {

inline constexpr uint64_t kOnes = 0x0101010101010101ull;

// The eight bytes at p, as they lie in memory (the first in the low byte).
inline uint64_t Load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Stores w at p, its low byte first: the inverse of Load8.
inline void Store8(char* p, uint64_t w) {
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  std::memcpy(p, &w, sizeof w);
}

// The bytes of w less '0': a digit becomes 0 to 9, any other byte more.
inline uint64_t DigitValues(uint64_t w) { return w ^ (0x30 * kOnes); }

// The first `count` (0 to 7) of eight digit values moved to the top bytes,
// the bytes below them 0: the form that the two functions below read.
inline uint64_t Leading(uint64_t values, unsigned count) {
  return (values << 8) << (56 - 8 * count);  // two shifts: a count of 0 shifts by no more than 56
}

// Not 0 when a byte of `leading` is not a digit. A byte is a digit when
// neither it nor it plus 0x76 has its top bit set; a carry runs on only out
// of a byte that is not a digit, which is marked itself.
inline uint64_t NotDigits(uint64_t leading) {
  return (leading | (leading + 0x76 * kOnes)) & (0x80 * kOnes);
}

// The number that the digits of `leading` spell.
inline uint32_t DigitsNumber(uint64_t leading) {
  uint64_t x = ((leading * (10 * 256 + 1)) >> 8) & 0x00FF00FF00FF00FFull;   // pairs
  x = ((x * (100 * 65536 + 1)) >> 16) & 0x0000FFFF0000FFFFull;              // fours
  return static_cast<uint32_t>((x * ((uint64_t{10000} << 32) + 1)) >> 32);  // eight
}

// The four digits of each number below 10^4 as byte values 0 to 9, the
// first in the lowest byte.
inline constexpr auto kFourDigits = [] {
  std::array<uint32_t, 10000> digits{};
  for (uint32_t i = 0; i < digits.size(); ++i)
    digits[i] = (i / 1000) | (i / 100 % 10) << 8 | (i / 10 % 10) << 16 | (i % 10) << 24;
  return digits;
}();

// The eight digits of x < 10^8 as byte values 0 to 9, the first in the
// lowest byte: two lookups of four.
inline uint64_t EightDigits(uint32_t x) {
  const uint32_t high = x / 10000;
  return kFourDigits[high] | uint64_t{kFourDigits[x - high * 10000]} << 32;
}

// The leading zeros (0 to 7) of EightDigits' word: zero bytes at its low
// end; the last digit always stays, even of 0.
inline unsigned LeadingZeros(uint64_t digits) {
  return static_cast<unsigned>(std::countr_zero(digits | (uint64_t{1} << 56))) >> 3;
}

}  // namespace words

// Eight digits stored at once: the results of a row, one job 1.21 times as
// quick as through the twin (bench/estimate_cli.sh, bench/ab.sh).
inline char* PutUnsigned(char* p, uint32_t u) {
  if (u >= 100000000) [[unlikely]]
    return std::to_chars(p, p + 10, u).ptr;
  const uint64_t digits = words::EightDigits(u);
  const unsigned zeros = words::LeadingZeros(digits);
  words::Store8(p, (digits >> (8 * zeros)) + 0x30 * words::kOnes);
  return p + (8 - zeros);
}

// The digits of a value read with no test that depends on them: the
// numbers of a plain row, one job 1.14 times as quick as through the twin
// (bench/estimate_cli.sh, bench/ab.sh).
[[gnu::always_inline]] inline uint32_t ShortDigits(const char* p, uint32_t length, uint64_t& bad) {
  const uint64_t digits = words::Leading(words::DigitValues(words::Load8(p)), length & 7);
  bad |= words::NotDigits(digits) | (length >> 3);  // 8 or more are refused
  return words::DigitsNumber(digits);
}

#else
using portable::PutUnsigned;
using portable::ShortDigits;
#endif

// Writes v in decimal as std::to_chars does; needs 11 bytes of room.
inline char* PutWhole(char* p, int32_t v) {
  // A branch rather than a select: a column's sign follows its habit, or
  // the results written before it.
  uint32_t u = static_cast<uint32_t>(v);
  if (v < 0) {
    *p++ = '-';
    u = 0u - u;
  }
  return PutUnsigned(p, u);
}

}  // namespace est::fast
