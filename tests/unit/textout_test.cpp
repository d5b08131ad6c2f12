#include "textout/textout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace est {
namespace {

struct PictureCase {
  const char* picture;
  std::vector<PictureValue> values;
  const char* expected;
};

std::string Format(const PictureCase& c) {
  switch (c.values.size()) {
    case 1:
      return PictureFormat(c.picture, {c.values[0]});
    case 2:
      return PictureFormat(c.picture, {c.values[0], c.values[1]});
    default:
      return PictureFormat(c.picture, {c.values[0], c.values[1], c.values[2]});
  }
}

std::ostream& operator<<(std::ostream& os, const PictureCase& c) {
  return os << '"' << c.picture << "\" -> \"" << c.expected << '"';
}

class PictureFormatTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureFormatTest, GivesExactText) { EXPECT_EQ(Format(GetParam()), GetParam().expected); }

// The pictures of the program with their in-width, overflow and exponential
// forms, and the rounding of the one binary32 value.
INSTANTIATE_TEST_SUITE_P(
    SystemPictures, PictureFormatTest,
    ::testing::Values(
        PictureCase{"###,###.##", {0}, "      0.00"}, PictureCase{"###,###.##", {5}, "      5.00"},
        PictureCase{"###,###.##", {1234}, "  1,234.00"},
        PictureCase{"###,###.##", {123456}, "123,456.00"},
        PictureCase{"###,###.##", {999999}, "999,999.00"},
        PictureCase{"###,###.##", {-5}, "     -5.00"},
        PictureCase{"###,###.##", {-1234}, " -1,234.00"},
        PictureCase{"###,###.##", {-123456}, "%-123,456.00"},
        PictureCase{"###,###.##", {1000000}, "%1,000,000.00"},
        PictureCase{"###,###.##", {123456789}, "%123,456,789.00"},
        PictureCase{"###,###.##", {1234567890}, "% 123456.79E+04"},
        PictureCase{"###,###.##", {-123456789}, "%-123456.79E+03"},
        PictureCase{"##,###.##", {0}, "     0.00"}, PictureCase{"##,###.##", {45000}, "45,000.00"},
        PictureCase{"##,###.##", {100000}, "%100,000.00"},
        PictureCase{"#,###.##", {2400}, "2,400.00"}, PictureCase{"#,###.##", {12000}, "%12,000.00"},
        PictureCase{"       ##,###.##", {1500}, "        1,500.00"}, PictureCase{"#", {0}, "0"},
        PictureCase{"#", {3}, "3"}, PictureCase{"#", {10}, "%10"}, PictureCase{"#", {-1}, "%-1"},
        PictureCase{" ####.# % ", {0.0f}, "    0.0 % "},
        PictureCase{" ####.# % ", {12.25f}, "   12.3 % "},
        PictureCase{" ####.# % ", {2.35f}, "    2.3 % "},
        PictureCase{" ####.# % ", {0.05f}, "    0.1 % "},
        PictureCase{" ####.# % ", {9999.0f}, " 9999.0 % "},
        PictureCase{" ####.# % ", {10000.0f}, " %10000.0 % "},
        PictureCase{"###,###.##   ###,###.##", {25000, -1234}, " 25,000.00    -1,234.00"},
        PictureCase{"    W-2 No.1           ###,###.##      ###,###.##",
                    {30000, 4500},
                    "    W-2 No.1            30,000.00        4,500.00"},
        PictureCase{
            "       ##,###.##          Deduction", {250}, "          250.00          Deduction"}));

// Rules the system's pictures reach only at their limits.
INSTANTIATE_TEST_SUITE_P(
    Limits, PictureFormatTest,
    ::testing::Values(
        // The extremes of 32 and 16 bits.
        PictureCase{"###,###.##", {INT32_MIN}, "%-214748.36E+04"},
        PictureCase{"###,###.##", {INT32_MAX}, "% 214748.36E+04"},
        PictureCase{"#####", {int16_t{-32768}}, "%-32768"},
        // Overflow by exactly 4 is still shown in full; by 5 it is exponential.
        PictureCase{"##", {-12345}, "%-12345"}, PictureCase{"##", {1234567}, "% 1E+06"},
        PictureCase{"#", {123456}, "% 1E+05"}, PictureCase{"#", {-99999}, "%-1E+05"},
        // Rounding that carries into a new integer digit, and so into overflow.
        PictureCase{"##.#", {9.96f}, "10.0"}, PictureCase{"#.#", {9.96f}, "%10.0"},
        PictureCase{"####.#", {0.04f}, "   0.0"}, PictureCase{"####.#", {99.96f}, " 100.0"},
        PictureCase{"####.#", {99.95f}, "  99.9"},
        // Below 1: the "0" fills the last integer position only when there
        // is room for it.
        PictureCase{"##.##", {-0.5f}, "-0.50"}, PictureCase{"#.##", {-0.5f}, "-.50"},
        PictureCase{".##", {0}, ".00"}, PictureCase{".##", {7}, "%7.00"},
        // Without decimal places the value is rounded to a whole number.
        PictureCase{"###", {2.5f}, "  3"}, PictureCase{"###", {-2.5f}, " -3"},
        PictureCase{"###", {0.4f}, "  0"},
        // Thousands marks at a group boundary; "." not before "#" is literal.
        PictureCase{"#,###,###", {1000}, "    1,000"}, PictureCase{"Est. ##.", {7}, "Est.  7."},
        PictureCase{",##", {5}, ", 5"},
        // No thousands marks in the field: none in the digits.
        PictureCase{"######", {-12345}, "-12345"}, PictureCase{"#####.#", {1234}, " 1234.0"},
        // A picture with fewer fields than values starts over for the rest.
        PictureCase{"<##>", {1, 2, 3}, "< 1>< 2>< 3>"},
        PictureCase{"A ## B ##", {1, 2, 3}, "A  1 B  2A  3 B "},
        PictureCase{"no field", {1}, "no field"}));

// Whole numbers of every length through pictures with and without commas
// and decimals, held to the text written out by hand: blanks, sign, digits
// with a comma before each group of three, then the point and zeros; "%"
// and the digits where the field is a little too narrow.
TEST(PictureFormat, WholeNumbersOfEveryLength) {
  const auto byHand = [](int64_t v, int positions, bool thousands, int decimals) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (thousands)
      for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    std::string text = (v < 0 ? "-" : "") + digits;
    const std::string tail =
        decimals > 0 ? "." + std::string(static_cast<size_t>(decimals), '0') : "";
    if (static_cast<int>(text.size()) <= positions)
      return std::string(static_cast<size_t>(positions) - text.size(), ' ') + text + tail;
    return "%" + text + tail;
  };
  const struct {
    const char* picture;
    int positions;
    bool thousands;
    int decimals;
  } pictures[] = {{"###,###.##", 7, true, 2},
                  {"##,###,###,###", 14, true, 0},
                  {"###########", 11, false, 0},
                  {"#####.#", 5, false, 1}};
  for (const auto& pic : pictures) {
    for (int64_t magnitude = 1; magnitude <= 10000000000; magnitude *= 10) {
      for (int64_t v : {magnitude - 1, magnitude, magnitude + 7, 3 * magnitude + 1}) {
        for (int64_t s : {v, -v}) {
          if (s > INT32_MAX || s < INT32_MIN) continue;
          const std::string expected = byHand(s, pic.positions, pic.thousands, pic.decimals);
          if (expected.size() > static_cast<size_t>(pic.positions + 1 + pic.decimals + 4)) continue;
          EXPECT_EQ(PictureFormat(pic.picture, {static_cast<int32_t>(s)}), expected)
              << pic.picture << " " << s;
        }
      }
    }
  }
}

TEST(PictureFormat, NoValuesGiveNoText) { EXPECT_EQ(PictureFormat("###", {}), ""); }

TEST(PlainNumber, SignPositionDigitsAndTrailingBlank) {
  EXPECT_EQ(PlainNumber(0), " 0 ");
  EXPECT_EQ(PlainNumber(7), " 7 ");
  EXPECT_EQ(PlainNumber(-15), "-15 ");
  EXPECT_EQ(PlainNumber(-1234), "-1234 ");
  EXPECT_EQ(PlainNumber(INT32_MIN), "-2147483648 ");
  EXPECT_EQ(PlainNumber(INT32_MAX), " 2147483647 ");
  EXPECT_EQ(PlainNumber(99), " 99 ");
  EXPECT_EQ(PlainNumber(100), " 100 ");
  EXPECT_EQ(PlainNumber(-999999999), "-999999999 ");
  EXPECT_EQ(PlainNumber(1000000000), " 1000000000 ");
}

TEST(DateText, TwoDigitMonthAndDayFourDigitYear) {
  EXPECT_EQ(DateText(Date{1994, 1, 15}), "01-15-1994");
  EXPECT_EQ(DateText(Date{2007, 12, 3}), "12-03-2007");
}

TEST(RecordLine, QuotedTextsBareNumbersCommasLineEnd) {
  EXPECT_EQ(RecordLine({std::string_view("A B"), std::string_view("X"), 25000, -1234}),
            "\"A B\",\"X\",25000,-1234\r\n");
  // Texts are kept exactly, blanks and commas included.
  EXPECT_EQ(RecordLine({std::string_view(" a, b  "), std::string_view(""), 0}),
            "\" a, b  \",\"\",0\r\n");
}

// A sink that records each write and can fail chosen writes.
class RecordingSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    ++calls;
    if (calls == failOnCall) throw RuntimeError(errnum::kDeviceFault, "printer off line");
    writes.emplace_back(bytes);
  }
  std::string All() const {
    std::string s;
    for (const auto& w : writes) s += w;
    return s;
  }
  std::vector<std::string> writes;
  int calls = 0;
  int failOnCall = 0;
};

TEST(OutputChannel, TabToWritesBlanksOrStartsANewLine) {
  struct Case {
    int column;
    std::string written;
  } cases[] = {{25, " "}, {26, ""}, {30, "\r\n" + std::string(26, ' ')}};
  for (const Case& c : cases) {
    RecordingSink sink;
    OutputChannel out(sink, OutputChannel::Kind::kFile);
    out.Text(std::string(c.column, 'x'));
    out.TabTo(27);
    out.Flush();
    EXPECT_EQ(sink.All(), std::string(c.column, 'x') + c.written) << "from column " << c.column;
    EXPECT_EQ(out.column(), 26);
  }
}

TEST(OutputChannel, EachPrinterLineIsOneWriteEndedByCrLf) {
  RecordingSink sink;
  OutputChannel out(sink, OutputChannel::Kind::kPrinter);
  out.Text("Total ");
  out.Picture("###,###.##", {1234});
  out.Number(-5);
  EXPECT_EQ(out.column(), 19);
  EXPECT_TRUE(sink.writes.empty());
  out.LineEnd();
  out.FormFeedLine();
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"Total   1,234.00-5 \r\n", "\f\r\n"}));
  EXPECT_EQ(out.column(), 0);
}

TEST(OutputChannel, PrinterBreaksLongTextAtColumn80) {
  RecordingSink sink;
  OutputChannel out(sink, OutputChannel::Kind::kPrinter);
  out.Text(std::string(100, 'a'));
  out.LineEnd();
  out.Text(std::string(80, 'b'));
  out.LineEnd();
  EXPECT_EQ(sink.writes,
            (std::vector<std::string>{std::string(80, 'a') + "\r\n", std::string(20, 'a') + "\r\n",
                                      std::string(80, 'b') + "\r\n", "\r\n"}));
}

TEST(OutputChannel, PrinterMovesAnItemThatDoesNotFitToTheNextLine) {
  RecordingSink sink;
  OutputChannel out(sink, OutputChannel::Kind::kPrinter);
  out.Text(std::string(75, 'a'));
  out.Number(12345);  // " 12345 " needs 7 columns, 5 are left
  out.Text("xyz");
  out.Flush();
  EXPECT_EQ(sink.writes, (std::vector<std::string>{std::string(75, 'a') + "\r\n", " 12345 xyz"}));

  // Picture output and tab blanks are not tested against the width.
  RecordingSink sink2;
  OutputChannel out2(sink2, OutputChannel::Kind::kPrinter);
  out2.Text(std::string(75, 'a'));
  out2.Picture("###,###.##", {5});
  out2.Flush();
  EXPECT_EQ(sink2.writes, (std::vector<std::string>{std::string(75, 'a') + "     \r\n", " 5.00"}));
}

TEST(OutputChannel, FilesHaveNoWidth) {
  RecordingSink sink;
  OutputChannel out(sink, OutputChannel::Kind::kFile);
  out.Text(std::string(100, 'a'));
  out.Text(std::string(10, 'b'));
  out.LineEnd();
  out.Flush();
  EXPECT_EQ(sink.writes,
            (std::vector<std::string>{std::string(100, 'a') + std::string(10, 'b') + "\r\n"}));
}

// A file takes whole lines, zone lines and others alike, in writes of at
// least a batch; the rest at Flush. A failed batch is raised from the line
// end that filled it, and its lines are lost.
TEST(OutputChannel, FilesTakeWholeLinesInBatches) {
  RecordingSink sink;
  OutputChannel out(sink, OutputChannel::Kind::kFile);
  std::string all;
  const std::string text(97, 't');
  for (int i = 0; i < 6000; ++i) {
    if (i % 2 == 0) {
      out.ZoneLine({std::string_view(text), i});
    } else {
      out.Text(text);
      out.LineEnd();
    }
    // 97 columns: one blank to the next zone, then the number.
    all += text + (i % 2 == 0 ? "  " + std::to_string(i) + " \r\n" : "\r\n");
  }
  ASSERT_FALSE(sink.writes.empty());
  for (const std::string& w : sink.writes) {
    EXPECT_GE(w.size(), OutputChannel::kFileBatch);
    EXPECT_EQ(w.substr(w.size() - 2), "\r\n");
  }
  out.Flush();
  EXPECT_EQ(sink.All(), all);

  RecordingSink failing;
  failing.failOnCall = 1;
  OutputChannel out2(failing, OutputChannel::Kind::kFile);
  int lineEnds = 0;
  try {
    for (;; ++lineEnds) {
      out2.Text(text);
      out2.LineEnd();
    }
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errnum::kDeviceFault);
  }
  // Raised at the line end that filled the batch (lines of 99 bytes).
  EXPECT_LT(static_cast<size_t>(lineEnds) * 99, OutputChannel::kFileBatch);
  EXPECT_GE(static_cast<size_t>(lineEnds + 1) * 99, OutputChannel::kFileBatch);
  out2.Text("after");
  out2.LineEnd();
  out2.Flush();
  EXPECT_EQ(failing.All(), "after\r\n");
}

// Printer pages written to a file: the printer's bytes (its column-80
// rule), handed over in batches as a file's lines are.
TEST(OutputChannel, PrinterPagesToFileKeepTheWidthInBatches) {
  RecordingSink sink;
  OutputChannel out(sink, OutputChannel::Kind::kPrinterPagesToFile);
  std::string all;
  for (int i = 0; i < 3000; ++i) {
    out.Text(std::string(100, 'a'));
    out.TabTo(30);
    out.Picture("###,###.##", {i});
    out.LineEnd();
    all += std::string(80, 'a') + "\r\n" + std::string(20, 'a') + std::string(9, ' ') +
           PictureFormat("###,###.##", {i}) + "\r\n";
  }
  out.Text("end");
  ASSERT_FALSE(sink.writes.empty());
  for (const std::string& w : sink.writes) EXPECT_GE(w.size(), OutputChannel::kFileBatch);
  out.Flush();
  EXPECT_EQ(sink.All(), all + "end");
}

TEST(OutputChannel, ZoneLineFillsToTheNextZone) {
  RecordingSink sink;
  OutputChannel out(sink, OutputChannel::Kind::kFile);
  const std::string t25(25, 'n'), t14 = "(555) 123-4567", ssn = "123-45-6789";
  out.ZoneLine({std::string_view(t25), std::string_view(t25), std::string_view(t25),
                std::string_view(t14), std::string_view(ssn), 31250, -40});
  out.Flush();
  ASSERT_EQ(sink.writes.size(), 1u);
  const std::string& line = sink.writes[0];
  // Items begin at columns 1, 29, 57, 85, 113, 127 and 141; the telephone
  // ends exactly on a zone boundary and is followed by a whole empty zone.
  EXPECT_EQ(line.substr(25, 3), "   ");
  EXPECT_EQ(line.substr(28, 25), t25);
  EXPECT_EQ(line.substr(84, 14), t14);
  EXPECT_EQ(line.substr(98, 14), std::string(14, ' '));
  EXPECT_EQ(line.substr(112, 11), ssn);
  EXPECT_EQ(line.substr(126, 14), " 31250        ");
  EXPECT_EQ(line.substr(140), "-40 \r\n");
}

TEST(OutputChannel, ZoneLineCountsColumnsFromTheLineStartAndSkipsControlCharacters) {
  // After "ab" a first item of two columns ends at column 4: ten blanks. A
  // tab takes no column, so both lines are laid out alike.
  for (std::string_view first : {"xy", "x\ty"}) {
    RecordingSink sink;
    OutputChannel out(sink, OutputChannel::Kind::kFile);
    out.Text("ab");
    out.ZoneLine({first, 5, std::string_view("z")});
    out.Flush();
    EXPECT_EQ(sink.All(), "ab" + std::string(first) + std::string(10, ' ') + " 5 " +
                              std::string(11, ' ') + "z\r\n");
    EXPECT_EQ(out.column(), 0);
  }
}

TEST(OutputChannel, FaultHandlerThatReturnsDropsTheLineAndGoesOn) {
  RecordingSink sink;
  sink.failOnCall = 2;
  OutputChannel out(sink, OutputChannel::Kind::kPrinter);
  std::vector<int> faults;
  out.SetStepFaultHandler([&](const RuntimeError& e) { faults.push_back(e.number()); });
  out.Text("one");
  out.LineEnd();
  out.Text("two");
  out.LineEnd();
  EXPECT_EQ(out.column(), 0);
  out.Text("three");
  out.TabTo(10);
  out.LineEnd();
  EXPECT_EQ(faults, std::vector<int>{errnum::kDeviceFault});
  EXPECT_EQ(sink.writes, (std::vector<std::string>{"one\r\n", "three    \r\n"}));
}

TEST(OutputChannel, DefaultFaultHandlingRethrows) {
  RecordingSink sink;
  sink.failOnCall = 1;
  OutputChannel out(sink, OutputChannel::Kind::kPrinter);
  out.Text("partial");
  try {
    out.Flush();
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errnum::kDeviceFault);
  }
  EXPECT_EQ(out.column(), 0);
  out.Text("next");
  out.LineEnd();
  EXPECT_EQ(sink.writes, std::vector<std::string>{"next\r\n"});
}

}  // namespace
}  // namespace est
