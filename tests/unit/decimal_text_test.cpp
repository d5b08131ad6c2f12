// Whole numbers to and from text eight digits at a time, held to
// std::to_chars and std::from_chars.
#include "textout/decimal_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace est::decimal {
namespace {

TEST(DecimalText, EightDigitsOfEveryStride) {
  // Every 97th value below 10^8, and the ends.
  for (uint32_t x = 0; x < 100000000; x += x < 100000 ? 1 : 97) {
    const uint64_t digits = EightDigits(x);
    uint32_t rest = x;
    for (int i = 7; i >= 0; --i, rest /= 10) ASSERT_EQ((digits >> (8 * i)) & 0xFF, rest % 10) << x;
  }
  EXPECT_EQ(EightDigits(99999999), 0x0909090909090909ull);
}

TEST(DecimalText, WholeNumbersAreWrittenAsToCharsWritesThem) {
  const auto check = [](int32_t v) {
    char mine[32], theirs[32];
    char* end = PutWhole(mine, v);
    char* expected = std::to_chars(theirs, theirs + sizeof theirs, v).ptr;
    ASSERT_EQ(std::string(mine, end), std::string(theirs, expected)) << v;
  };
  for (int32_t v : {0, 1, -1, 9, 10, 99999, -99999, 99999999, 100000000, -100000000,
                    std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
    check(v);
  for (int64_t v = std::numeric_limits<int32_t>::min(); v <= std::numeric_limits<int32_t>::max();
       v += 65521)
    check(static_cast<int32_t>(v));
}

TEST(DecimalText, DigitsAreReadAndWhatFollowsThemIsNot) {
  // Each number of up to seven digits, then each kind of byte that is not a
  // digit (and those just past the digits in the code table).
  for (const char after : {',', '\n', '\r', '"', ' ', '-', '/', ':', '\0', '\xFF', 'x'}) {
    for (uint32_t v = 0; v < 10000000; v += v < 1000 ? 1 : 7919) {
      char text[16];
      char* end = std::to_chars(text, text + sizeof text, v).ptr;
      for (char* p = end; p < text + sizeof text; ++p) *p = after;
      const uint64_t values = DigitValues(Load8(text));
      const auto length = static_cast<unsigned>(end - text);
      const uint64_t digits = Leading(values, length);
      ASSERT_EQ(NotDigits(digits), 0u) << v << " then " << int{after};
      ASSERT_EQ(DigitsNumber(digits), v);
      if (length < 7) {
        ASSERT_NE(NotDigits(Leading(values, length + 1)), 0u) << v;
      }
      ASSERT_EQ(DigitCount(values), length) << v << " then " << int{after};
    }
  }
  // A byte that is not a digit is found wherever it lies among the rest.
  EXPECT_NE(NotDigits(Leading(DigitValues(Load8("1234,67x")), 7)), 0u);
  EXPECT_NE(NotDigits(Leading(DigitValues(Load8("/234567x")), 7)), 0u);
  EXPECT_NE(NotDigits(Leading(DigitValues(Load8("123456:x")), 7)), 0u);
  EXPECT_EQ(DigitsNumber(Leading(DigitValues(Load8("0000012,")), 7)), 12u);
  EXPECT_EQ(DigitCount(DigitValues(Load8("12345678"))), 8u);
  EXPECT_EQ(DigitCount(DigitValues(Load8(",1234567"))), 0u);
  EXPECT_EQ(DigitsNumber(Leading(DigitValues(Load8(",,,,,,,,")), 0)), 0u);
}

}  // namespace
}  // namespace est::decimal
