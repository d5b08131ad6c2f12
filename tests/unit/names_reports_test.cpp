/*
 * Checks the exact bytes of the two exports, the names report and the labels. Most inputs are made
 * by saving records through NamesFileOf, others are written by hand to reach lengths that saved
 * records don't have; WriteOver then runs one writer over those bytes and returns its output. Two
 * tests hold no fixed text but compare a writer's output with that of a plainer route over the
 * same input, so the two must agree byte for byte.
 */
#include "names/names_reports.h"

#include <gtest/gtest.h>

#include "names_test_support.h"

namespace est {
namespace {

using names_test::Client;
using names_test::Lines;
using names_test::Pad;
using names_test::SaveAll;
using names_test::Typed;
using names_test::WriteOver;

// Each call saves into a new system of its own, so no records carry over from one test to another.
std::string NamesFileOf(const std::vector<Client>& clients) {
  ScriptedSystem p;
  SaveAll(p.env, clients);
  return p.mem.files()["taxnames.dat"];
}

// Typed pads the texts to their field widths, 25 for name, address and city, 14 for phone and 11
// for SSN, as the expected outputs show. A bare Client keeps its texts as short as given.
const Client kSmith = Typed("SMITH, JOHN", "12 ELM ST", "SPRINGFIELD, IL 62701", "(217) 555-0134",
                            "123-45-6789", 31250, -412);

TEST(PlainExport, ItemsStartAtTheZoneBoundaries) {
  const std::string out = WriteOver(NamesFileOf({kSmith}), WritePlainExport);
  // Columns 1, 29, 57, 85 (the 14-character phone fills its zone exactly, so a
  // whole empty zone follows), 113, 127, then 141 after " 31250 ".
  const std::string expected = Pad("SMITH, JOHN", 25) + "   " + Pad("12 ELM ST", 25) + "   " +
                               Pad("SPRINGFIELD, IL 62701", 25) + "   " + "(217) 555-0134" +
                               std::string(14, ' ') + "123-45-6789" + "   " + " 31250 " +
                               std::string(7, ' ') + "-412 " + std::string(9, ' ') + "02-14-1994" +
                               "\r\n";
  EXPECT_EQ(out, expected);
  // find counts from 0, so column 85 is position 84. Zones are 14 wide: the 25-character name runs
  // into the second zone, and the address therefore starts the third at column 29.
  EXPECT_EQ(out.find("(217)"), 84u);
  EXPECT_EQ(out.find("123-45"), 112u);
  EXPECT_EQ(out.find(" 31250"), 126u);
  EXPECT_EQ(out.find("-412"), 140u);
}

TEST(PlainExport, ShortTextsAndTwoRecords) {
  const std::string out = WriteOver(
      NamesFileOf({Client{"", "AB", "", "", "", 0, 7}, Client{"X", "", "", "", "", 1, 2}}),
      WritePlainExport);
  // An empty text still uses up a whole zone. " 0 " is three characters, with its sign place and
  // trailing blank, and needs 11 more to reach the next zone.
  const std::string z(14, ' ');
  EXPECT_EQ(out, z + "AB" + std::string(12, ' ') + z + z + z + " 0 " + std::string(11, ' ') +
                     " 7 " + std::string(11, ' ') + "02-14-1994\r\n" + "X" + std::string(13, ' ') +
                     z + z + z + z + " 1 " + std::string(11, ' ') + " 2 " + std::string(11, ' ') +
                     "02-14-1994\r\n");
}

// The plain export lays out whole zone lines where it can; the bytes stay
// those of the channel's zone line, item by item, whatever the lengths.
TEST(PlainExport, GivesTheChannelsZoneLinesForEveryLength) {
  std::string file;
  // The lengths lie on and around the zone edges at 14 and 28, and 70 fills five zones exactly.
  for (size_t n : {0, 1, 13, 14, 15, 27, 28, 70}) {
    const std::string t(n, 'T');
    file += Lines({"\"" + t + "\",\"" + t + "\",\"" + t + "\",\"" + t + "\",\"" + t + "\"," +
                   std::to_string(n * 1111) + ",-" + std::to_string(n) + ",\"" + t + "\""});
  }
  file += Lines({"\"A\tB\",\"\",\"\",\"\",\"\",1,2,\"\"",  // a control character
                 "\"\",\"\",\"\",\"\",\"\",-2147483648,2147483647,\"D\x01\""});
  // The reference route: it has the same shape as a writer, so WriteOver can run it, but it hands
  // every item to the channel's ZoneLine.
  const auto byItems = [](NamesReader& names, OutputChannel& out) {
    while (const NameRecord* r = names.Next())
      out.ZoneLine({r->name, r->address, r->cityStateZip, r->phone, r->ssn, r->totalIncome,
                    r->netBalance, r->date});
  };
  EXPECT_EQ(WriteOver(file, WritePlainExport), WriteOver(file, byItems));
}

TEST(LinesExport, EightLinesPerRecordWithPlainNumbers) {
  const std::string out =
      WriteOver(NamesFileOf({kSmith, Typed("B", "", "", "", "", 0, 0)}), WriteLinesExport);
  // Numbers keep the blank or minus sign in front and one blank behind. Empty typed texts still
  // give lines of blanks at their full width.
  EXPECT_EQ(
      out, Lines({Pad("SMITH, JOHN", 25), Pad("12 ELM ST", 25), Pad("SPRINGFIELD, IL 62701", 25),
                  "(217) 555-0134", "123-45-6789", " 31250 ", "-412 ", "02-14-1994", Pad("B", 25),
                  Pad("", 25), Pad("", 25), Pad("", 14), Pad("", 11), " 0 ", " 0 ", "02-14-1994"}));
}

TEST(Exports, EmptyNamesFileWritesNothing) {
  EXPECT_EQ(WriteOver("", WritePlainExport), "");
  // Blank lines in the names file don't count as records.
  EXPECT_EQ(WriteOver("\r\n\r\n", WriteLinesExport), "");
}

// Three empty lines, three lines of heading and one more empty line; every report expectation here
// starts with these bytes except the tab test, which searches within the output.
const std::string kReportHead = Lines(
    {"", "", "", "  Name                    Address                    Phone           ORW Date",
     "     SSN                                               Income $       Tax Due $",
     "------------------------- -------------------------- --------------- ----------", ""});

TEST(NamesReport, EmptyNamesFileGivesHeadingAndFormFeed) {
  EXPECT_EQ(WriteOver("", WriteNamesReport, OutputChannel::Kind::kPrinter), kReportHead + "\f\r\n");
}

TEST(NamesReport, ThreeLinesPerRecordWithTabsAndThePicture) {
  const std::string out =
      WriteOver(NamesFileOf({kSmith, Typed("DOE, JANE", "", "", "", "", 25000, -1234)}),
                WriteNamesReport, OutputChannel::Kind::kPrinter);
  // The address and the city both start at column 27, the phone at 54, the date at 70 and the
  // amounts at 57. Income takes 10 places and tax due 13, so " 31,250.00" is followed by six
  // blanks and "-412.00".
  EXPECT_EQ(out,
            kReportHead +
                Lines({Pad("SMITH, JOHN", 25) + " " + Pad("12 ELM ST", 25) + "  " +
                           "(217) 555-0134" + "  " + "02-14-1994",
                       "  123-45-6789" + std::string(13, ' ') + Pad("SPRINGFIELD, IL 62701", 25) +
                           "     " + " 31,250.00      -412.00",
                       "",
                       Pad("DOE, JANE", 25) + " " + Pad("", 25) + "  " + Pad("", 14) + "  " +
                           "02-14-1994",
                       "  " + Pad("", 11) + std::string(13, ' ') + Pad("", 25) + "     " +
                           " 25,000.00    -1,234.00",
                       ""}) +
                "\f\r\n");
}

TEST(NamesReport, OverlongHandWrittenTextsFollowTheTabRule) {
  // A name past column 26 sends the address to the next line at column 27.
  const std::string out =
      WriteOver(Lines({"\"" + std::string(30, 'N') + "\",\"ADDR\",\"\",\"P\",\"\",1,2,\"D\""}),
                WriteNamesReport, OutputChannel::Kind::kPrinter);
  EXPECT_NE(out.find(std::string(30, 'N') + "\r\n" + std::string(26, ' ') + "ADDR" +
                     std::string(23, ' ') + "P"),
            std::string::npos)
      << out;
}

// Printer pages to a file lay out whole records where they can; the bytes
// stay those of the printer, which takes every step one by one, at each
// limit of a column and past it.
TEST(NamesReport, PagesToAFileGiveThePrintersBytesAtEveryLimit) {
  // The parameters don't follow the order of the file: there the city comes third, before phone
  // and SSN, and the date comes last, after both amounts.
  const auto record = [](size_t name, size_t address, size_t phone, size_t date, size_t ssn,
                         size_t city, const std::string& income) {
    return "\"" + std::string(name, 'N') + "\",\"" + std::string(address, 'A') + "\",\"" +
           std::string(city, 'C') + "\",\"" + std::string(phone, 'P') + "\",\"" +
           std::string(ssn, 'S') + "\"," + income + ",-7,\"" + std::string(date, 'D') + "\"";
  };
  // Each limit is the room up to the next column: a name of 26 ends just before column 27, and an
  // address of 27 from there ends just before 54. For income it is 10 places: "999,999.00" fits,
  // while "1,000,000.00" needs 12 and "-100,000.00" needs 11.
  const std::string file = Lines({
      record(26, 27, 16, 10, 24, 30, "999999"),  // every text at its limit
      record(27, 1, 1, 1, 1, 1, "1"),            // one past it, one text at a time
      record(1, 28, 1, 1, 1, 1, "1"),
      record(1, 1, 17, 1, 1, 1, "1"),
      record(1, 1, 1, 11, 1, 1, "1"),
      record(1, 1, 1, 1, 25, 1, "1"),
      record(1, 1, 1, 1, 1, 31, "1"),
      record(0, 0, 0, 0, 0, 0, "1000000"),  // amounts past their field
      record(0, 0, 0, 0, 0, 0, "-100000"),
      "\"TAB\tNAME\",\"\",\"\",\"\",\"\",1,2,\"\"",  // a control character
      "\"\",\"\",\"\",\"\",\"S\x01S\",1,2,\"\"",
  });
  EXPECT_EQ(WriteOver(file, WriteNamesReport, OutputChannel::Kind::kPrinterPagesToFile),
            WriteOver(file, WriteNamesReport, OutputChannel::Kind::kPrinter));
}

// A label row: three printed lines and three empty ones.
std::string LabelRow(const std::string (&texts)[3][3]) {
  // Two blanks and two fields of 27 put the texts at columns 3, 30 and 57. The third is not
  // padded, so its length decides where the line ends.
  std::string out;
  for (const auto& line : texts) {
    // The tab to column 57 is written even before an empty third text.
    out += "  " + Pad(line[0], 27) + Pad(line[1], 27) + line[2] + "\r\n";
  }
  return out + "\r\n\r\n\r\n";
}

TEST(Labels, ThreeRecordsMakeOneFullRow) {
  const std::string out = WriteOver(
      NamesFileOf({Typed("A1", "A2", "A3", "", "", 0, 0), Typed("B1", "B2", "B3", "", "", 0, 0),
                   Typed("C1", "C2", "C3", "", "", 0, 0)}),
      WriteLabels, OutputChannel::Kind::kPrinter);
  // Texts are the first 23 of the 25 characters, blanks included.
  const std::string row[3][3] = {{Pad("A1", 23), Pad("B1", 23), Pad("C1", 23)},
                                 {Pad("A2", 23), Pad("B2", 23), Pad("C2", 23)},
                                 {Pad("A3", 23), Pad("B3", 23), Pad("C3", 23)}};
  // One empty line comes before the first row. Three records fill that row exactly, and no empty
  // second row may follow before the form feed.
  EXPECT_EQ(out, "\r\n" + LabelRow(row) + "\f\r\n");
}

TEST(Labels, FourthRecordStartsASecondRowWithTwoBlankColumns) {
  // All 25 letters are used so that the cut to 23 shows: the label ends in "W". The other texts
  // here are unpadded and shorter than the cut, so they print as they are.
  const std::string name25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  const std::string out = WriteOver(
      NamesFileOf({Client{"A", "", "", "", "", 0, 0}, Client{"B", "", "", "", "", 0, 0},
                   Client{"C", "", "", "", "", 0, 0}, Client{name25, "12 ELM", "X", "", "", 0, 0}}),
      WriteLabels, OutputChannel::Kind::kPrinter);
  const std::string first[3][3] = {{"A", "B", "C"}, {"", "", ""}, {"", "", ""}};
  const std::string second[3][3] = {
      {name25.substr(0, 23), "", ""}, {"12 ELM", "", ""}, {"X", "", ""}};
  EXPECT_EQ(out, "\r\n" + LabelRow(first) + LabelRow(second) + "\f\r\n");
}

TEST(Labels, NoRecordsGiveTheEmptyLineAndTheFormFeed) {
  EXPECT_EQ(WriteOver("\r\n", WriteLabels, OutputChannel::Kind::kPrinter), "\r\n\f\r\n");
}

}  // namespace
}  // namespace est
