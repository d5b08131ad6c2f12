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
        for (size_t k = 0; k < n; k += 3) text[k] = static_cast<char>(0xE9);  // 128 and above is printable
        if (at < n) text[at] = odd;
        SCOPED_TRACE("length " + std::to_string(n) + ", odd byte " + std::to_string(int(odd)) + " at " +
                     std::to_string(at));
        const bool control = static_cast<unsigned char>(odd) < 32 && at < n;
        for (size_t from = 0; from <= n; from += (n > 20 ? 7 : 1)) {
          const size_t found = text.find(odd, from);
          EXPECT_EQ(scan::Find(text, from, odd), found == std::string::npos ? n : found) << "from " << from;
          const size_t run = control && at >= from ? at : n;
          EXPECT_EQ(scan::PrintableRun(text.data(), from, n), run) << "from " << from;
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
