// PutShortest writes what the plain std::to_chars(float) writes, byte for
// byte: the edge cases of the method and of the choice between fixed and
// scientific form, and a spread of bit patterns. (bench/float_text_check
// compares every float.)
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "tools/float_text.h"

namespace est {
namespace {

std::string Library(float v) {
  char text[32];
  return std::string(text, std::to_chars(text, text + 24, v).ptr);
}

std::string Ours(float v) {
  char text[32];
  std::memset(text, '#', sizeof text);
  char* end = PutShortest(text, v);
  // Nothing is written from 24 bytes on.
  for (size_t i = 24; i < sizeof text; ++i) EXPECT_EQ(text[i], '#') << v;
  return std::string(text, end);
}

TEST(FloatText, EdgeCasesAsTheLibrary) {
  const struct {
    float v;
    const char* text;
  } cases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {1e-45f, "1e-45"},  // the smallest subnormal
      {-1e-45f, "-1e-45"},
      {std::bit_cast<float>(uint32_t{0x007FFFFF}), "1.1754942e-38"},  // largest subnormal
      {FLT_MIN, "1.1754944e-38"},
      {FLT_MAX, "3.4028235e+38"},
      {-FLT_MAX, "-3.4028235e+38"},
      {0.3f, "0.3"},
      {9999.0f, "9999"},
      {20.000002f, "20.000002"},
      {14.285714f, "14.285714"},
      {0.33333334f, "0.33333334"},
      {0.5f, "0.5"},  // a power of two: the float below is nearer
      {8.0f, "8"},
      {1e-4f, "1e-04"},  // scientific shorter
      {1e-3f, "0.001"},  // the same length: fixed
      {1.5e-4f, "0.00015"},
      {1.5e-5f, "1.5e-05"},
      {123456.0f, "123456"},
      {10000.0f, "10000"},
      {1e5f, "1e+05"},
      {1e6f, "1e+06"},
      {1e7f, "1e+07"},
      {16777216.0f, "16777216"},
      {123456789.0f, "123456792"},  // whole numbers in fixed form are written exactly
      {1.2345678e10f, "12345677824"},
      {3.4e10f, "3.4e+10"},
      {1e10f, "1e+10"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), "nan"},
      {-std::numeric_limits<float>::quiet_NaN(), "-nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Library(c.v), c.text) << "the table is wrong for " << c.text;
    EXPECT_EQ(Ours(c.v), c.text);
  }
}

// Every 1000th bit pattern, and every 331st float from 0 to 100, the range of
// the rates.
TEST(FloatText, SweepAsTheLibrary) {
  size_t mismatches = 0;
  auto check = [&](uint32_t bits) {
    const float v = std::bit_cast<float>(bits);
    char want[32], got[32];
    const size_t wantLength = std::to_chars(want, want + 24, v).ptr - want;
    const size_t gotLength = PutShortest(got, v) - got;
    if (gotLength != wantLength || std::memcmp(want, got, wantLength) != 0) {
      if (++mismatches <= 10)
        ADD_FAILURE() << std::string(want, wantLength) << " vs " << std::string(got, gotLength);
    }
  };
  for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 1000) check(static_cast<uint32_t>(bits));
  const uint32_t hundred = std::bit_cast<uint32_t>(100.0f);
  for (uint32_t bits = 0; bits <= hundred; bits += 331) check(bits);
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace est
