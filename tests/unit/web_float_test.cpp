// The browser build's float writer against std::to_chars of this build, on
// the floats the engine writes: the care rates, and the withholding rate,
// a quotient of two 32-bit integers capped at 9999 (so any float from about
// -2^31 to 9999, down to the smallest quotients).
#include "platform/web/web_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace est {
namespace {

std::string Native(float v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string Web(float v) {
  char buf[64];
  return std::string(buf, web::ShortestFloat(buf, v));
}

std::string NativeScientific(double v) {
  char buf[64];
  return std::string(
      buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 15).ptr);
}

std::string WebScientific(double v) {
  char buf[64];
  return std::string(buf, web::Scientific(buf, v, 15));
}

// Stops at the first float the two write differently, naming it.
void ExpectSame(const std::vector<float>& values) {
  for (const float v : values) {
    ASSERT_EQ(Web(v), Native(v)) << "float bits 0x" << std::hex << std::bit_cast<uint32_t>(v);
    ASSERT_EQ(WebScientific(v), NativeScientific(v))
        << "float bits 0x" << std::hex << std::bit_cast<uint32_t>(v);
  }
}

// The engine's range: magnitudes from 2^-32 (a one over the largest
// earnings) to 2^31 (a wrapped percentage over one dollar), both signs.
constexpr uint32_t kLow = 0x2f800000u;   // 2^-32
constexpr uint32_t kHigh = 0x4f000000u;  // 2^31

TEST(WebFloat, CareRatesAndRoundValues) {
  ExpectSame({0.0f,        -0.0f,       0.30f,       0.29f,         0.28f,          0.27f,
              0.26f,       0.25f,       0.24f,       0.23f,         0.22f,          0.21f,
              0.20f,       9999.0f,     1.0f,        100.0f,        12.5f,          0.1f,
              1e-5f,       1e-4f,       123456.0f,   1e7f,          1e10f,          -2147483648.0f,
              16777216.0f, 16777217.0f, 33554436.0f, 3.4028235e38f, 1.17549435e-38f});
}

// Each binade's ends, where the gap below a power of two is half the gap
// above and the digits nearest the float may not read back.
TEST(WebFloat, EveryBinadesEnds) {
  std::vector<float> values;
  for (uint32_t e = kLow; e <= kHigh; e += 0x00800000u)
    for (const uint32_t m : {0u, 1u, 2u, 3u, 0x7ffffdu, 0x7ffffeu, 0x7fffffu})
      for (const uint32_t sign : {0u, 0x80000000u})
        values.push_back(std::bit_cast<float>(sign | (e + m)));
  ExpectSame(values);
}

// Every 4099th float of the range (a stride prime to the binade's length,
// so each binade is sampled at different mantissas).
TEST(WebFloat, StrideThroughTheRange) {
  std::vector<float> values;
  for (uint32_t bits = kLow; bits < kHigh; bits += 4099) {
    values.push_back(std::bit_cast<float>(bits));
    values.push_back(std::bit_cast<float>(bits | 0x80000000u));
  }
  ExpectSame(values);
}

// Quotients as the engine forms them: a percentage over earnings.
TEST(WebFloat, WithholdingQuotients) {
  std::mt19937 random(1993);
  std::uniform_int_distribution<int32_t> percent(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> earned(1, 200000);
  std::vector<float> values;
  for (int i = 0; i < 200000; ++i) {
    float rate = static_cast<float>(static_cast<double>(percent(random)) / earned(random));
    if (rate > 9999.0f) rate = 9999.0f;
    values.push_back(rate);
  }
  for (int32_t withheld = 0; withheld <= 3000; withheld += 7)
    for (int32_t e = 1000; e <= 60000; e += 997)
      values.push_back(static_cast<float>(static_cast<double>(withheld * 100) / e));
  ExpectSame(values);
}

}  // namespace
}  // namespace est
