#include "platform/line_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/memory_lines.h"

namespace est {
namespace {

// Bytes given a few at a time, as a pipe or a slow device gives them.
class Trickle : public LineSource {
 public:
  Trickle(std::string bytes, size_t step) : bytes_(std::move(bytes)), step_(step) {}

 protected:
  size_t Fill(char* to, size_t room) override {
    const size_t n = std::min({room, step_, bytes_.size() - pos_});
    std::memcpy(to, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t step_;
  size_t pos_ = 0;
};

struct Line {
  std::string text;
  bool cut;
  bool operator==(const Line&) const = default;
};

std::vector<Line> ReadAll(LineSource& src) {
  std::vector<Line> out;
  Line l;
  while (src.ReadLine(l.text, l.cut)) out.push_back(l);
  EXPECT_TRUE(src.AtEnd());
  return out;
}

void PrintTo(const Line& l, std::ostream* os) {
  *os << (l.cut ? "cut " : "") << l.text.size()
      << " bytes: " << testing::PrintToString(l.text.substr(0, 20));
}

TEST(LineSource, CutsLinesAtLfDroppingOneCrAndBoundsLongOnes) {
  const size_t max = LineSource::kMaxLine;
  const std::string at(max, 'a'), over(max + 1, 'o'), huge(5 * LineSource::kBlock, 'h');
  const struct {
    std::string bytes;
    std::vector<Line> lines;
  } cases[] = {
      {"", {}},
      {"one\r\ntwo\n\nthree\rx\nlast",
       {{"one", false}, {"two", false}, {"", false}, {"three\rx", false}, {"last", false}}},
      {"a\r\r\nb\r", {{"a\r", false}, {"b", false}}},
      {"\r", {{"", false}}},
      {at + "\r\n" + at, {{at, false}, {at, false}}},
      {at + "\r", {{at, false}}},
      {over + "\r\nnext\r\n", {{over.substr(0, max), true}, {"next", false}}},
      {over, {{over.substr(0, max), true}}},
      {huge + "\nnext", {{huge.substr(0, max), true}, {"next", false}}},
      {huge, {{huge.substr(0, max), true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 30)) + " of " +
                 std::to_string(c.bytes.size()));
    MemoryLines memory(c.bytes);
    EXPECT_EQ(ReadAll(memory), c.lines);
    for (size_t step : {1u, 7u, 4096u}) {
      if (step == 1 && c.bytes.size() > 1000000) continue;
      Trickle trickle(c.bytes, step);
      EXPECT_EQ(ReadAll(trickle), c.lines) << "given " << step << " at a time";
    }
  }
}

TEST(LineSource, AtEndLooksPastTheRestOfACutLine) {
  const std::string bytes = std::string(LineSource::kMaxLine + 10, 'x') + "\n";
  MemoryLines src(bytes);
  std::string line;
  bool cut;
  ASSERT_TRUE(src.ReadLine(line, cut));
  EXPECT_TRUE(cut);
  EXPECT_TRUE(src.AtEnd());
  EXPECT_FALSE(src.ReadLine(line));
}

}  // namespace
}  // namespace est
