#include "names/names_file.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>

#include "names_test_support.h"

namespace est {
namespace {

using names_test::Client;
using names_test::Lines;
using names_test::RecordOf;
using names_test::SaveAll;
using names_test::Typed;

// A record read back, with texts of its own.
struct ReadBack {
  std::string name, address, cityStateZip, phone, ssn;
  int32_t totalIncome, netBalance;
  std::string date;
};

std::vector<ReadBack> ReadAll(const std::string& data) {
  ScriptedSystem p;
  p.mem.files()["f"] = data;
  auto source = p.env.OpenRead("f");
  NamesReader reader(*source);
  std::vector<ReadBack> out;
  while (const NameRecord* r = reader.Next()) {
    out.push_back(ReadBack{std::string(r->name), std::string(r->address),
                           std::string(r->cityStateZip), std::string(r->phone), std::string(r->ssn),
                           r->totalIncome, r->netBalance, std::string(r->date)});
  }
  return out;
}

TEST(SaveNameRecord, AppendsOneLineInRecordFormAndShowsNothing) {
  ScriptedSystem p;
  p.mem.SetDate({1994, 2, 14});
  const Client c = Typed("SMITH, JOHN", "12 ELM ST", "SPRINGFIELD, IL 62701", "(217) 555-0134",
                         "123-45-6789", 31250, -412);
  const TextScreen before = p.con.Screen();
  SaveNameRecord(p.env, RecordOf(c));
  EXPECT_EQ(p.mem.files()["taxnames.dat"],
            "\"SMITH, JOHN              \",\"12 ELM ST                \","
            "\"SPRINGFIELD, IL 62701    \",\"(217) 555-0134\",\"123-45-6789\","
            "31250,-412,\"02-14-1994\"\r\n");
  EXPECT_EQ(p.con.Screen().pageCells(0), before.pageCells(0));
  EXPECT_EQ(p.con.Screen().version(), before.version());

  // A second save appends; the same client on another day differs only in the date.
  p.mem.SetDate({1994, 12, 1});
  SaveNameRecord(p.env, RecordOf(c));
  const std::string& file = p.mem.files()["taxnames.dat"];
  const size_t firstEnd = file.find("\r\n") + 2;
  EXPECT_EQ(
      file.substr(firstEnd),
      std::string(file.substr(0, firstEnd)).replace(file.find("02-14-1994"), 10, "12-01-1994"));
}

TEST(SaveNameRecord, NeverFilledFieldsKeepTheirEightItems) {
  ScriptedSystem p;
  ClientRecord rec;
  InitialiseRecord(rec);  // empty remembered texts after start-up
  SaveNameRecord(p.env, rec);
  EXPECT_EQ(p.mem.files()["taxnames.dat"], "\"\",\"\",\"\",\"\",\"\",0,0,\"02-14-1994\"\r\n");
  ResetRecord(rec);  // F9 leaves blanks
  p.mem.files().clear();
  SaveNameRecord(p.env, rec);
  const std::string b(26, ' ');
  EXPECT_EQ(p.mem.files()["taxnames.dat"], "\"" + b + "\",\"" + b + "\",\"" + b + "\",\"" + b +
                                               "\",\"" + b + "\",0,0,\"02-14-1994\"\r\n");
}

TEST(SaveNameRecord, FailedWriteRaisesAndLeavesTheFileAsItWas) {
  ScriptedSystem p;
  SaveAll(p.env, {Typed("A", "B", "C", "D", "E", 1, 2)});
  const std::string before = p.mem.files()["taxnames.dat"];
  p.env.FailWrites("taxnames.dat", errnum::kDiskFull);
  try {
    SaveNameRecord(p.env, RecordOf(Typed("X", "Y", "Z", "P", "S", 3, 4)));
    FAIL() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errnum::kDiskFull);
  }
  EXPECT_EQ(p.mem.files()["taxnames.dat"], before);
}

// A names file whose last line was cut short: the next save starts its own
// line, reads back, and the broken line stays passed over. A last record
// ended by a lone CR is read as well.
TEST(SaveNameRecord, SaveAfterABrokenLastLineStartsItsOwnLine) {
  const std::string whole = "\"A\",\"B\",\"C\",\"D\",\"E\",1,2,\"01-02-1994\"";
  for (const std::string& tail : {std::string("\"FRAG\",\"ME"), std::string("\r")}) {
    ScriptedSystem p;
    p.mem.files()["taxnames.dat"] = whole + "\r\n" + whole + tail;
    SaveNameRecord(p.env, RecordOf(Typed("X", "Y", "Z", "P", "S", 3, 4)));
    const std::vector<ReadBack> back = ReadAll(p.mem.files()["taxnames.dat"]);
    ASSERT_EQ(back.size(), tail == "\r" ? 3u : 2u) << p.mem.files()["taxnames.dat"];
    EXPECT_EQ(back.back().totalIncome, 3);
    EXPECT_EQ(back.back().netBalance, 4);
  }
  EXPECT_EQ(ReadAll(whole + "\r").size(), 1u);
}

// Every record the save writes reads back into the same items.
TEST(NamesReader, ReadsBackWhatTheSaveWrote) {
  const std::vector<Client> clients = {
      Typed("SMITH, JOHN", "1, MAIN ST, APT 2", "AUSTIN, TX 78701", "(512) 555-0101", "111-22-3333",
            31250, -412),
      Typed("", "", "", "", "", 0, 0),
      Client{"", "", "", "", "", 0, 0},
      Client{std::string(26, ' '), " lead", "trail ", "", "", -5000, 99999},
      Client{"O\"BRIEN", "\"QUOTED\"", "ends with \"", "\"", "a\"b\"c", INT32_MIN, INT32_MAX},
      Client{",", ",,", "\",\"x", "", "", 7, -7},  // holds "," together: see below
      Client{"dash-in-name -1", "12", "-", "0", ",\"", 1, 1},
  };
  ScriptedSystem p;
  SaveAll(p.env, clients);
  const std::vector<ReadBack> back = ReadAll(p.mem.files()["taxnames.dat"]);
  // The one text that holds a double quote directly followed by a comma
  // cannot be told from an item boundary: its line is passed over.
  std::vector<Client> expected;
  for (const Client& c : clients)
    if (c.cityStateZip != "\",\"x") expected.push_back(c);
  ASSERT_EQ(back.size(), expected.size());
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i].name, expected[i].name);
    EXPECT_EQ(back[i].address, expected[i].address);
    EXPECT_EQ(back[i].cityStateZip, expected[i].cityStateZip);
    EXPECT_EQ(back[i].phone, expected[i].phone);
    EXPECT_EQ(back[i].ssn, expected[i].ssn);
    EXPECT_EQ(back[i].totalIncome, expected[i].totalIncome);
    EXPECT_EQ(back[i].netBalance, expected[i].netBalance);
    EXPECT_EQ(back[i].date, "02-14-1994");
  }
}

TEST(NamesReader, LinesThatAreNotRecordsArePassedOver) {
  const std::string good = "\"A\",\"B\",\"C\",\"D\",\"E\",1,-2,\"01-02-1994\"";
  struct Case {
    const char* why;
    std::string line;
  } cases[] = {
      {"blank line", ""},
      {"blanks only", "   "},
      {"seven items", "\"A\",\"B\",\"C\",\"D\",\"E\",1,-2"},
      {"nine items", good + ",3"},
      {"trailing comma", good + ","},
      {"quote never closed", "\"A,\"B\",\"C\",\"D\",\"E\",1,-2,\"01-02-1994"},
      {"item 6 not a number", "\"A\",\"B\",\"C\",\"D\",\"E\",x,-2,\"01-02-1994\""},
      {"item 7 empty", "\"A\",\"B\",\"C\",\"D\",\"E\",1,,\"01-02-1994\""},
      {"number too large", "\"A\",\"B\",\"C\",\"D\",\"E\",2147483648,0,\"d\""},
      {"number with a plus", "\"A\",\"B\",\"C\",\"D\",\"E\",+1,0,\"d\""},
      {"lone minus", "\"A\",\"B\",\"C\",\"D\",\"E\",-,0,\"d\""},
      {"number too small", "\"A\",\"B\",\"C\",\"D\",\"E\",-2147483649,0,\"d\""},
      {"blank within a number", "\"A\",\"B\",\"C\",\"D\",\"E\",1 2,0,\"d\""},
      {"quoted number with a letter", "\"A\",\"B\",\"C\",\"D\",\"E\",\"1x\",0,\"d\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The bad line between two good ones: neither neighbour is disturbed.
    const auto back = ReadAll(Lines({good, c.line, good}));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].name, "A");
    EXPECT_EQ(back[1].date, "01-02-1994");
  }
}

TEST(NamesReader, AcceptsHandWrittenLinesItCanReadSafely) {
  const auto back = ReadAll(
      "JONES,  12 OAK ,\"X\",,\"\", 250 ,-3 ,01-01-1994\n"  // unquoted texts, LF only
      "\"LAST\",\"\",\"\",\"\",\"\",-2147483648,\" 0007 \",\"no line end\"");
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "JONES");
  EXPECT_EQ(back[0].address, "  12 OAK ");
  EXPECT_EQ(back[0].phone, "");
  EXPECT_EQ(back[0].totalIncome, 250);
  EXPECT_EQ(back[0].netBalance, -3);
  EXPECT_EQ(back[0].date, "01-01-1994");
  EXPECT_EQ(back[1].totalIncome, INT32_MIN);
  EXPECT_EQ(back[1].netBalance, 7);  // a quoted number is read within its quotes
  EXPECT_EQ(back[1].date, "no line end");
}

// The reading rules written out plainly, one byte at a time: the model
// the reader must agree with.
bool ModelParse(const std::string& line, std::vector<std::string>& items) {
  items.clear();
  size_t i = 0;
  const size_t n = line.size();
  for (int item = 0; item < 8; ++item) {
    if (i < n && line[i] == '"') {
      size_t j = i + 1;
      while (j < n && !(line[j] == '"' && (j + 1 == n || line[j + 1] == ','))) ++j;
      if (j == n) return false;
      items.push_back(line.substr(i + 1, j - i - 1));
      i = j + 1;
    } else {
      size_t j = i;
      while (j < n && line[j] != ',') ++j;
      items.push_back(line.substr(i, j - i));
      i = j;
    }
    if (item == 7) return i == n;
    if (i == n) return false;
    ++i;
  }
  return false;
}

// Reads `line` and checks the record against the model; whether it read.
bool ReadsAsTheModelSays(const std::string& line) {
  std::vector<std::string> items;
  NameRecord r;
  const bool read = ParseNameLine(line, r);
  bool expected = ModelParse(line, items);
  int32_t income = 0, balance = 0;
  // Whole numbers as the reader takes them: blanks around, an optional
  // minus, digits, 32 bits.
  auto whole = [](std::string t, int32_t& v) {
    const size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    t = t.substr(b, e - b + 1);
    const size_t digits = t[0] == '-' ? 1 : 0;
    if (t.size() == digits || t.find_first_not_of("0123456789", digits) != std::string::npos)
      return false;
    const long long x = std::stoll(t.size() - digits > 12 ? "99999999999" : t);
    if (x < INT32_MIN || x > INT32_MAX) return false;
    v = static_cast<int32_t>(x);
    return true;
  };
  if (expected) expected = whole(items[5], income) && whole(items[6], balance);
  EXPECT_EQ(read, expected);
  if (!read || !expected) return false;
  EXPECT_EQ(r.name, items[0]);
  EXPECT_EQ(r.address, items[1]);
  EXPECT_EQ(r.cityStateZip, items[2]);
  EXPECT_EQ(r.phone, items[3]);
  EXPECT_EQ(r.ssn, items[4]);
  EXPECT_EQ(r.totalIncome, income);
  EXPECT_EQ(r.netBalance, balance);
  EXPECT_EQ(r.date, items[7]);
  return true;
}

// Lines laid out as the save writes them, and every line one step away from
// them (a byte changed to a quote, a comma, a letter or a blank, taken out,
// or swapped with the next), read as the model reads them.
TEST(NamesReader, LinesNearTheSavedLayoutReadAsThePlainRulesSay) {
  ScriptedSystem p;
  SaveAll(p.env, {Typed("SMITH, JOHN", "1 MAIN ST", "AUSTIN, TX 78701", "(512) 555-0101",
                        "111-22-3333", 31250, -412)});
  const std::vector<std::string> saved = {p.mem.files()["taxnames.dat"],
                                          "\"A\",\"\",\"C\",\"\",\"E\",0,0,\"\""};
  int records = 0;
  for (std::string base : saved) {
    while (!base.empty() && (base.back() == '\n' || base.back() == '\r')) base.pop_back();
    std::vector<std::string> lines = {base};
    for (size_t at = 0; at < base.size(); ++at) {
      for (char c : {'"', ',', 'x', ' '}) {
        std::string changed = base;
        changed[at] = c;
        lines.push_back(changed);
      }
      lines.push_back(base.substr(0, at) + base.substr(at + 1));
      if (at + 1 < base.size()) {
        std::string swapped = base;
        std::swap(swapped[at], swapped[at + 1]);
        lines.push_back(swapped);
      }
    }
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      records += ReadsAsTheModelSays(line);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(records, 100);  // most changes inside a text still read
}

// The reader looks at a line sixteen bytes at a time, its last ones
// together: lines of every length up to 200 bytes, with the end of an item
// (a closing quote, a comma, a quote that does not close) on every byte.
TEST(NamesReader, LinesOfEveryLengthReadAsThePlainRulesSay) {
  int records = 0;
  for (size_t length = 0; length <= 200; ++length) {
    for (const char* tail : {"", "\"", "\",", ",", "\"x", ",\""}) {
      const std::string name = std::string(length, 'N') + tail;
      for (const std::string& line :
           {"\"" + name + "\",\"A\",\"B\",\"C\",\"D\",1,-2,\"E\"", name + ",,,,, 3 ,4,",
            "\"\",,,,," + name + ",5,", "\"\",,,,,6,7,\"" + name + "\""}) {
        SCOPED_TRACE(line);
        records += ReadsAsTheModelSays(line);
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(records, 600);
}

// The two numbers are read by hand for speed: they must take and refuse
// exactly what std::from_chars does, blanks around them allowed.
TEST(NamesReader, NumbersReadAsFromCharsReadsThem) {
  const std::vector<std::string> texts = {"0",
                                          "-0",
                                          "5",
                                          "00000000005",
                                          "2147483647",
                                          "2147483648",
                                          "-2147483648",
                                          "-2147483649",
                                          "99999999999",
                                          "000000000002147483647",
                                          "-",
                                          "",
                                          " ",
                                          "+5",
                                          "5-",
                                          "1 2",
                                          " 42 ",
                                          "--1",
                                          "4x",
                                          "x4",
                                          "-  7",
                                          "\t1",
                                          "12345678901234567890",
                                          "-000000000000000000001"};
  for (const std::string& t : texts) {
    for (bool quoted : {false, true}) {
      SCOPED_TRACE(t + (quoted ? " quoted" : ""));
      const std::string item = quoted ? "\"" + t + "\"" : t;
      const std::string line = "\"A\",\"\",\"\",\"\",\"\"," + item + ",7,\"01-02-1994\"";
      NameRecord r;
      const bool read = ParseNameLine(line, r);
      const size_t b = t.find_first_not_of(' ');
      const size_t e = t.find_last_not_of(' ');
      int32_t v = 0;
      bool expected = false;
      if (b != std::string::npos) {
        const char* first = t.data() + b;
        const char* last = t.data() + e + 1;
        const auto [end, ec] = std::from_chars(first, last, v);
        expected = ec == std::errc() && end == last;
      }
      ASSERT_EQ(read, expected);
      if (read) {
        EXPECT_EQ(r.totalIncome, v);
      }
    }
  }
}

TEST(NamesReader, HasRecordLooksAheadPastLinesThatAreNot) {
  ScriptedSystem p;
  p.mem.files()["f"] = Lines({"\"A\",\"\",\"\",\"\",\"\",1,2,\"d\"", "", "junk"});
  auto source = p.env.OpenRead("f");
  NamesReader reader(*source);
  EXPECT_TRUE(reader.HasRecord());
  EXPECT_TRUE(reader.HasRecord());  // asking again takes nothing
  ASSERT_NE(reader.Next(), nullptr);
  EXPECT_FALSE(reader.HasRecord());  // only a blank line and junk are left
  EXPECT_EQ(reader.Next(), nullptr);
}

}  // namespace
}  // namespace est
