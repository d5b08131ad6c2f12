#include "textout/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace est {
namespace {

// Every length up to three blocks, with the byte looked for (or a control
// character) at every position or nowhere, against the plain answers: the
// block steps and the overlapping last block are where a fault would hide.
TEST(ByteScan, AgreesWithPlainLoopsAtEveryLengthAndPosition) {
  for (size_t n = 0; n <= 50; ++n) {
    for (size_t at = 0; at <= n; ++at) {  // at == n: nowhere
      for (char odd : {'"', '\t', '\0', '\x1f', '\r'}) {
        std::string text(n, 'a');
        for (size_t k = 0; k < n; k += 3)
          text[k] = static_cast<char>(0xE9);  // 128 and above is printable
        if (at < n) text[at] = odd;
        SCOPED_TRACE("length " + std::to_string(n) + ", odd byte " + std::to_string(int(odd)) +
                     " at " + std::to_string(at));
        const bool control = static_cast<unsigned char>(odd) < 32 && at < n;
        for (size_t from = 0; from <= n; from += (n > 20 ? 7 : 1)) {
          const size_t found = text.find(odd, from);
          EXPECT_EQ(scan::Find(text, from, odd), found == std::string::npos ? n : found)
              << "from " << from;
          const size_t run = control && at >= from ? at : n;
          EXPECT_EQ(scan::PrintableRun(text.data(), from, n), run) << "from " << from;
        }
        uint64_t marks[1] = {~uint64_t{0}};
        scan::Mark(text, odd, marks);
        uint64_t expected = 0;
        for (size_t k = 0; k < n; ++k) expected |= uint64_t{text[k] == odd} << k;
        if (n > 0) {
          EXPECT_EQ(marks[0], expected);
        }
        std::string copy(n, '-');
        EXPECT_EQ(scan::CopyPrintable(text, copy.data()), !control);
        if (!control) {
          EXPECT_EQ(copy, text);
        }
      }
    }
  }
}

}  // namespace
}  // namespace est

namespace est {
namespace {

// Marks over several words: every length up to four words, a byte at every
// position, the words joined against a plain loop.
TEST(ByteScan, MarksEveryByteOverSeveralWords) {
  for (size_t n = 1; n <= 256; ++n) {
    for (size_t at = 0; at < n; at += (n > 70 ? 5 : 1)) {
      std::string text(n, 'a');
      text[at] = '"';
      text[n - 1] = '"';
      uint64_t marks[4];
      scan::Mark(text, '"', marks);
      for (size_t k = 0; k < n; ++k)
        ASSERT_EQ((marks[k / 64] >> (k % 64)) & 1, uint64_t{text[k] == '"'})
            << "length " << n << ", byte " << k;
      if (n % 64 != 0) {
        EXPECT_EQ(marks[n / 64] >> (n % 64), 0u) << "length " << n;
      }
    }
  }
}

}  // namespace
}  // namespace est
