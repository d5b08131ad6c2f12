// The kernels of src/fast/, each held to its portable twin and to the
// library where one answers the same question. In the portable build
// (EST_PORTABLE) a kernel is its twin, and the library comparisons remain.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "fast/bytes.h"
#include "fast/digits.h"
#include "fast/record_scan.h"

namespace est::fast {
namespace {

TEST(FastDigits, WholeNumbersAreWrittenAsToCharsWritesThem) {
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
  for (int32_t v = -100000; v <= 100000; ++v) check(v);
}

// Each number of up to eight digits followed by each kind of byte that is
// not a digit (and those just past the digits in the code table): the
// kernels read what the library reads.
TEST(FastDigits, DigitsAreReadAndWhatFollowsThemIsNot) {
  for (const char after : {',', '\n', '\r', '"', ' ', '-', '/', ':', '\0', '\xFF', 'x'}) {
    for (uint32_t v = 0; v < 100000000; v += v < 1000 ? 1 : 7919) {
      char text[16];
      char* end = std::to_chars(text, text + sizeof text, v).ptr;
      for (char* p = end; p < text + sizeof text; ++p) *p = after;
      const auto length = static_cast<unsigned>(end - text);
      uint64_t bad = 0, twinBad = 0;
      const uint32_t shortValue = ShortDigits(text, length, bad);
      const uint32_t twinValue = portable::ShortDigits(text, length, twinBad);
      ASSERT_EQ(bad != 0, length >= 8) << v;
      ASSERT_EQ(twinBad != 0, length >= 8) << v;
      if (length < 8) {
        ASSERT_EQ(shortValue, v);
        ASSERT_EQ(twinValue, v);
      }
      if (length < 7) {
        // One byte more than the digits: refused.
        bad = twinBad = 0;
        ShortDigits(text, length + 1, bad);
        portable::ShortDigits(text, length + 1, twinBad);
        ASSERT_NE(bad, 0u) << v << " then " << int{after};
        ASSERT_NE(twinBad, 0u) << v << " then " << int{after};
      }
    }
  }
  // A byte that is not a digit is found wherever it lies among the rest.
  for (const char* text : {"1234,67x", "/234567x", "123456:x", "12-45678", "1 345678"}) {
    uint64_t bad = 0, twinBad = 0;
    ShortDigits(text, 7, bad);
    portable::ShortDigits(text, 7, twinBad);
    EXPECT_NE(bad, 0u) << text;
    EXPECT_NE(twinBad, 0u) << text;
  }
  uint64_t bad = 0;
  EXPECT_EQ(ShortDigits("0000012,", 7, bad), 12u);
  EXPECT_EQ(ShortDigits(",,,,,,,,", 0, bad), 0u);
  EXPECT_EQ(bad, 0u);
}

// Texts of every length up to 40, with a byte below 32 at each place, or
// none: the copy is whole, the answer that of the twin, and no byte past the
// text is written.
TEST(FastBytes, CopiesTellControlCharactersWherePlaced) {
  for (size_t n = 0; n <= 40; ++n) {
    std::string text(n, 'a');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('A' + i % 26);
    for (size_t at = 0; at <= n; ++at) {
      for (const char control : {'\0', '\t', '\x1F', ' ', '\x7F', '\x80', '\xFF'}) {
        std::string t = text;
        if (at < n) t[at] = control;
        const bool want = at < n && static_cast<unsigned char>(control) < 32;
        char out[64], twin[64];
        std::memset(out, '#', sizeof out);
        std::memset(twin, '#', sizeof twin);
        ASSERT_EQ(CopyHasControl(t, out), want) << n << " at " << at << " " << int{control};
        ASSERT_EQ(portable::CopyHasControl(t, twin), want) << n << " at " << at;
        ASSERT_EQ(std::string_view(out, sizeof out), std::string_view(twin, sizeof twin)) << n;
        ASSERT_EQ(std::string_view(out, n), t);
      }
    }
  }
}

// A quote at each place of lines of every length up to 70, searched from
// each start: the first one from there, as memchr finds it.
TEST(FastBytes, QuoteSearchFindsTheFirstFromItsStart) {
  for (size_t n = 0; n <= 70; ++n) {
    for (size_t at = 0; at <= n; ++at) {
      std::string line(n, 'x');
      if (at < n) line[at] = '"';
      if (n > 3) line[n - 1] = n % 2 ? '"' : ',';
      const char* const begin = line.data();
      const char* const end = begin + n;
      for (size_t from = 0; from <= n; ++from) {
        const char* want = static_cast<const char*>(std::memchr(begin + from, '"', n - from));
        ASSERT_EQ(FindQuote(begin + from, begin, end), want) << n << " " << at << " " << from;
        ASSERT_EQ(portable::FindQuote(begin + from, begin, end), want);
      }
    }
  }
}

// Records of separators, quotes, line ends and letters, at random: each
// kernel of the record scan gives its twin's answer, and the shape puts the
// record's end at the first line end outside quotes.
TEST(FastRecordScan, KernelsAgreeWithTheirTwinsOnRandomRecords) {
  std::mt19937 random(1993);
  const char bytes[] = {'a', 'b', '7', ',', ',', '"', '\n', '\r', ' '};
  for (int trial = 0; trial < 20000; ++trial) {
    std::string record(600, 'x');
    const size_t spread = 1 + random() % 9;  // how many kinds of byte this record takes
    for (char& c : record) c = bytes[random() % spread];
    const char* const p = record.data();
    for (size_t w = 0; w < 9; ++w) {
      uint64_t e[2], q[2], l[2];
      ByteClasses(p + 64 * w, e[0], q[0], l[0]);
      portable::ByteClasses(p + 64 * w, e[1], q[1], l[1]);
      ASSERT_EQ(e[0], e[1]);
      ASSERT_EQ(q[0], q[1]);
      ASSERT_EQ(l[0], l[1]);
      for (const bool open : {false, true})
        ASSERT_EQ(InsideQuotes(q[0], open), portable::InsideQuotes(q[0], open));
    }
    RecordShape shape;
    if (!FindShape(p, p + record.size(), shape)) continue;
    bool open = false;
    size_t end = 0;
    for (; end < record.size(); ++end) {
      if (record[end] == '"') open = !open;
      if (!open && (record[end] == '\n' || record[end] == '\r')) break;
    }
    ASSERT_EQ(shape.lineEnd, end) << record;
    uint16_t starts[kStartsRoom], twin[kStartsRoom];
    const size_t found = ValueStarts(shape, starts);
    ASSERT_EQ(portable::ValueStarts(shape, twin), found);
    for (size_t n = 0; n <= found + 8; ++n) ASSERT_EQ(starts[n], twin[n]) << n;
    if (found > 64) continue;
    const uint64_t counted = found == 64 ? ~uint64_t{0} : (uint64_t{1} << found) - 1;
    ASSERT_EQ(FilledValues(starts, found) & counted, portable::FilledValues(twin, found)) << record;
  }
}

}  // namespace
}  // namespace est::fast
