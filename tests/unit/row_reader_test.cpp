// The general reader's two rules that a spreadsheet meets first: how an
// amount's text is read, and how a header name is matched (or, unknown, the
// nearest known name suggested).
#include "rows/row_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace est {
namespace {

TEST(TextToAmount, TakesAmountsAsSpreadsheetsWriteThem) {
  struct Case {
    const char* text;
    int32_t amount;
    const char* why;  // nullptr: an amount
  };
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
  const Case cases[] = {
      {"", 0, nullptr},
      {"   ", 0, nullptr},
      {"5000", 5000, nullptr},
      {"-5000", -5000, nullptr},
      {"00000000005", 5, nullptr},
      {" 5000 ", 5000, nullptr},
      {"\t5000", 5000, nullptr},
      {"$12000", 12000, nullptr},
      {"32,000", 32000, nullptr},
      {"1,234,567", 1234567, nullptr},
      {"40000.00", 40000, nullptr},
      {"40000.0", 40000, nullptr},
      {" $1,200.00 ", 1200, nullptr},
      {"-1,200", -1200, nullptr},
      {"-$1200", -1200, nullptr},
      {"-$1,200.00", -1200, nullptr},
      {"-0", 0, nullptr},
      // Past 32 bits: held at the limit, out of every range.
      {"99,999,999,999,999", kMost, nullptr},
      {"-$99999999999.00", kLeast, nullptr},
      {"12.50", 0, "whole dollars only"},
      {"$1,200.01", 0, "whole dollars only"},
      {"12.5", 0, "whole dollars only"},
      // Commas only between groups of three.
      {"12,34", 0, "not a whole number"},
      {"1,2345", 0, "not a whole number"},
      {"1234,567", 0, "not a whole number"},
      {",123", 0, "not a whole number"},
      {"1,234,", 0, "not a whole number"},
      {"1,,234", 0, "not a whole number"},
      // The minus sign before the dollar sign, as spreadsheets write it.
      {"$-1200", 0, "not a whole number"},
      {"--5", 0, "not a whole number"},
      {"+5", 0, "not a whole number"},
      {"-", 0, "not a whole number"},
      {"$", 0, "not a whole number"},
      {"$ 5", 0, "not a whole number"},
      {"5 000", 0, "not a whole number"},
      {"12.", 0, "not a whole number"},
      {".00", 0, "not a whole number"},
      {"12.00.00", 0, "not a whole number"},
      {"1e3", 0, "not a whole number"},
      {"5$", 0, "not a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    int32_t amount = -7;
    const char* why = TextToAmount(c.text, amount);
    if (!c.why) {
      EXPECT_EQ(why, nullptr) << why;
      EXPECT_EQ(amount, c.amount);
    } else {
      ASSERT_NE(why, nullptr) << amount;
      EXPECT_STREQ(why, c.why);
    }
  }
}

TEST(HeaderNames, MatchInAnyCaseWithBlanksAroundThem) {
  InputColumn col;
  for (const char* name : {"W2Wages1", "w2wages1", " W2WAGES1", "W2Wages1\t "}) {
    ASSERT_TRUE(FindInputColumn(name, col)) << name;
    EXPECT_EQ(col.field, field::W2Wages1) << name;
    EXPECT_EQ(col.name.size(), 8u) << "the name as written, less the blanks: " << col.name;
  }
  ASSERT_TRUE(FindInputColumn(" caseid ", col));
  EXPECT_EQ(col.kind, InputKind::kCaseId);
  for (const char* name : {"W2 Wages1", "W2Wages", "TotalAllowable", ""})
    EXPECT_FALSE(FindInputColumn(name, col)) << name;
}

TEST(HeaderNames, AnUnknownNameGetsTheNearestKnownOne) {
  struct Case {
    std::string name;
    const char* nearest;  // "": none is near
  };
  const Case cases[] = {
      {"W2Wage1", "W2Wages1"},     // a letter left out
      {"W2Wgaes1", "W2Wages1"},    // two swapped
      {"w2_wages_1", "W2Wages1"},  // case aside, two put in
      {"Case Id", "CaseId"},
      {"mortgageinterst", "MortgageInterest"},
      {"W2Wages5", "W2Wages1"},  // the first of the nearest
      {"Wages", ""},             // too far from any
      {"Name", ""},
      {"TotalAllowable", ""},
      {"", ""},
      {"xx", ""},
      {std::string(5000, 'W'), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestColumnName(c.name), c.nearest) << c.name;
}

}  // namespace
}  // namespace est
