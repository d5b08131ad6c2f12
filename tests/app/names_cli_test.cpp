// `est1040 names ...` run in-process on the in-memory Env: names files held
// in memory, standard output and error captured.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../unit/names_test_support.h"
#include "platform/scripted/memory_env.h"
#include "tools/cli_tools.h"

namespace est {
namespace {

using names_test::SaveAll;
using names_test::Typed;
using names_test::WriteOver;

// What one command left behind. The texts are copies, so a test can hold two results side by side
// although each Run empties the environment's streams first.
struct Captured {
  int status;
  std::string out, err;
};

// Fixture with four saved clients: a complete one, ones with empty items, and ones with negative
// or zero amounts.
class NamesCliTest : public ::testing::Test {
 protected:
  // SaveAll leaves its records in taxnames.dat. The bytes are kept in namesFile and then moved to
  // some/dir/names.dat, so a command that ignored --file would find nothing under the default
  // name.
  void SetUp() override {
    SaveAll(mem, {Typed("SMITH, JOHN", "12 ELM ST", "SPRINGFIELD, IL 62701", "(217) 555-0134",
                        "123-45-6789", 31250, -412),
                  Typed("DOE, JANE", "1 OAK", "X", "", "", 1000000, -1234),
                  Typed("ROE, RICHARD", "", "", "", "", 0, 0),
                  Typed("POE, EDGAR", "", "", "", "", -7, 7)});
    namesFile = mem.files()["taxnames.dat"];
    mem.files().erase("taxnames.dat");
    mem.files()[dir + "/names.dat"] = namesFile;
  }

  // Both streams are emptied before the command starts, so the result holds this run's text alone.
  // The files in mem stay as they are between runs.
  Captured Run(std::vector<std::string> args) {
    mem.output().clear();
    mem.errors().clear();
    Captured c;
    c.status = RunNamesCommand(args, mem);
    c.out = mem.output();
    c.err = mem.errors();
    return c;
  }

  MemoryEnv mem;
  // namesFile keeps the saved bytes, which the tests hand to WriteOver to get the expected output.
  std::string dir = "some/dir", namesFile;
};

// The printed pages end at their form feed, as a piped print job does (a
// spooler would start a blank sheet for the line end after it); an export
// keeps every byte.
std::string EndAtFormFeed(std::string printed) {
  EXPECT_TRUE(printed.ends_with("\f\r\n"));
  printed.resize(printed.size() - 2);
  return printed;
}

TEST_F(NamesCliTest, WritesWhatTheMenuWrites) {
  const std::string file = dir + "/names.dat";
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"export", "--plain", "--file", file}, WriteOver(namesFile, WritePlainExport)},
      {{"export", "--file=" + file, "--lines"}, WriteOver(namesFile, WriteLinesExport)},
      {{"report", "-f", file},
       EndAtFormFeed(WriteOver(namesFile, WriteNamesReport, OutputChannel::Kind::kPrinter))},
      {{"labels", "--file", file},
       EndAtFormFeed(WriteOver(namesFile, WriteLabels, OutputChannel::Kind::kPrinter))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Captured r = Run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_NE(Run({"labels", "--file", file}).out.find("POE, EDGAR"), std::string::npos);
}

// A crafted names file's control bytes reach a terminal written as \xHH;
// to a file or a pipe every byte goes as it is.
TEST_F(NamesCliTest, ControlBytesOfTheTextsAreShownOnATerminalOnly) {
  const std::string crafted =
      "\"\x1b]0;PWNED\x07\x1b[2J\",\"A\xAD"
      "B\",\"\",\"\",\"\",1,2,\"01-02-1994\"\r\n";
  mem.files()["crafted.dat"] = crafted;
  for (const char* command : {"report", "labels", "export"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, "--file", "crafted.dat"};
    if (std::string(command) == "export") args.push_back("--lines");
    mem.outIsTerminal = false;
    const Captured raw = Run(args);
    EXPECT_EQ(raw.status, 0);
    EXPECT_NE(raw.out.find("\x1b]0;PWNED\x07\x1b[2J"), std::string::npos);
    mem.outIsTerminal = true;
    const Captured shown = Run(args);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos);
    EXPECT_NE(shown.out.find("\\x1b]0;PWNED\\x07\\x1b[2J"), std::string::npos);
    EXPECT_NE(shown.out.find("A\\xadB"), std::string::npos);
    EXPECT_NE(shown.out.find("\r\n"), std::string::npos);  // the program's own line ends
  }
}

// A file of another kind holds no record: one message naming what it is,
// exit status 1 and nothing written, for every output.
TEST_F(NamesCliTest, FileOfAnotherKindIsOneMessageAndNothingWritten) {
  const struct {
    std::string bytes, why;
  } files[] = {
      {"CaseId,ClientName,W2Wages1\r\n2024,\"SMITH\",100\r\n",
       "is not a names file: its first line is a CSV header"},
      {"just some notes\nabout nothing\n", "is not a names file: no line of it is a names record"},
      {"", "holds no client: it is empty"},
  };
  for (const auto& f : files) {
    mem.files()["other.csv"] = f.bytes;
    for (const char* command : {"report", "labels", "export"}) {
      SCOPED_TRACE(std::string(command) + " of " + f.why);
      std::vector<std::string> args = {command, "-f", "other.csv"};
      if (std::string(command) == "export") args.push_back("--plain");
      const Captured r = Run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "est1040: other.csv " + f.why + "\n");
    }
  }
}

TEST_F(NamesCliTest, MissingNamesFileIsExitStatusTwo) {
  const Captured r = Run({"report", "--file", dir + "/absent.dat"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "est1040: " + dir + "/absent.dat: No such file or directory\n");
}

TEST_F(NamesCliTest, DefaultNamesFileIsTaxnamesInTheCurrentDirectory) {
  // This run must come before the file is put back: SetUp removed taxnames.dat, so here the
  // default name leads nowhere.
  const Captured missing = Run({"export", "--plain"});
  mem.files()["taxnames.dat"] = namesFile;
  const Captured found = Run({"export", "--plain"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("taxnames.dat"), std::string::npos) << missing.err;
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, WriteOver(namesFile, WritePlainExport));
}

// A names file of a few thousand lines, more than one read block, that mixes
// typed records with what a hand edit or a broken copy leaves: quotes inside
// and around texts, unquoted and empty items, texts past the printer's 80
// columns, control characters and CP437 bytes, numbers at their limits, and
// lines that are not records. The same seed gives the same bytes.
std::string MixedNamesFile() {
  uint64_t state = 0x9e3779b97f4a7c15ull;
  auto next = [&](uint32_t below) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>((state >> 33) % below);
  };
  auto text = [&](size_t width) {
    static constexpr std::string_view kPieces[] = {
        "SMITH",          " ",       "JOHN",     ", ",
        "12 ELM ST",      "\"Q\"",   "O\"BRIEN", "\x8e\x99",
        "\xb0\xdb",       "\t",      "A,B",      "\"",
        "\x01",           "\f",      "\r",       "SPRINGFIELD, IL 62701",
        "(217) 555-0134", "\xff\x80"};
    std::string t;
    const size_t len = next(4) == 0 ? next(200) : next(static_cast<uint32_t>(width) + 1);
    while (t.size() < len) t += kPieces[next(std::size(kPieces))];
    if (next(3) == 0 && t.size() < width) t.append(width - t.size(), ' ');
    return t;
  };
  auto number = [&]() -> std::string {
    switch (next(8)) {
      case 0:
        return "2147483647";
      case 1:
        return "-2147483648";
      case 2:
        return "0";
      case 3:
        return " 17 ";
      default:
        return std::to_string(static_cast<int64_t>(next(400000)) - 200000);
    }
  };
  static constexpr std::string_view kNotRecords[] = {
      "",
      "\"ONLY\",\"SEVEN\",\"\",\"\",\"\",1,2",
      "\"A\",\"B\",\"C\",\"D\",\"E\",1,2,\"F\",\"NINE\"",
      "\"OPEN,\"B\",\"C\",\"D\",\"E\",1,2,\"F",
      "\"A\",\"B\",\"C\",\"D\",\"E\",1x,2,\"F\"",
      "\"A\",\"B\",\"C\",\"D\",\"E\",2147483648,2,\"F\"",
      "\"A\",\"B\",\"C\",\"D\",\"E\",+1,2,\"F\"",
      "\"A\",\"B\",\"C\",\"D\",\"E\",,2,\"F\"",
      "   "};
  std::string file;
  for (int i = 0; i < 6000; ++i) {
    if (next(10) == 0) {
      file += kNotRecords[next(std::size(kNotRecords))];
    } else {
      const size_t widths[] = {25, 25, 25, 14, 11};
      for (size_t w : widths) {
        std::string t = text(w);
        // Unquoted when the text allows it (no comma, no quote at its start).
        if (next(6) == 0 && t.find(',') == std::string::npos && (t.empty() || t[0] != '"'))
          file += t;
        else
          file += "\"" + t + "\"";
        file += ",";
      }
      // Drawn one at a time, the right one first: two calls in one
      // expression come in no set order, and the hashes below were taken so.
      const std::string right = number();
      const std::string left = number();
      file += left + "," + right + ",\"02-14-1994\"";
    }
    file += next(8) == 0 ? "\n" : "\r\n";
  }
  file += "\"LAST\",\"NO\",\"LINE\",\"END\",\"\",5,-5,\"02-14-1994\"";
  return file;
}

// 64-bit FNV-1a: each byte is XORed in before the multiplication. The loop variable is unsigned
// because a signed char such as 0x8e would be sign-extended and change the upper bits of the hash
// as well.
uint64_t Fnv1a(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

// The bytes of every command on the mixed file, held as their length and
// hash: the writers' fast paths must give exactly what they gave before.
TEST_F(NamesCliTest, MixedNamesFileGivesTheSameBytesAsEver) {
  const std::string mixed = MixedNamesFile();
  const std::string file = dir + "/mixed.dat";
  mem.files()[file] = mixed;
  struct Case {
    std::vector<std::string> args;
    size_t size;
    uint64_t hash;
  } cases[] = {
      {{"export", "--plain", "--file", file}, 1096691, 0xbab592cbf2543645},
      {{"export", "--lines", "--file", file}, 940224, 0xa32308ecf2f96367},
      {{"report", "--file", file}, 1411443, 0x948a909091800bd1},
      {{"labels", "--file", file}, 383075, 0x882ea7a8206729cc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Captured r = Run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The printed pages stop at their form feed, before its line end.
    const bool pages = c.args[0] == "report" || c.args[0] == "labels";
    const std::string bytes = pages ? r.out + "\r\n" : r.out;
    EXPECT_EQ(bytes.size(), c.size);
    EXPECT_EQ(Fnv1a(bytes), c.hash) << std::hex << Fnv1a(bytes);
  }
  // The menu's writers give the same bytes as the command line.
  EXPECT_EQ(Run(cases[2].args).out,
            EndAtFormFeed(WriteOver(mixed, WriteNamesReport, OutputChannel::Kind::kPrinter)));
  EXPECT_EQ(Run(cases[3].args).out,
            EndAtFormFeed(WriteOver(mixed, WriteLabels, OutputChannel::Kind::kPrinter)));
  EXPECT_EQ(Run(cases[0].args).out, WriteOver(mixed, WritePlainExport));
}

TEST_F(NamesCliTest, UsageErrorsAreExitStatusTwo) {
  // In order: no command, an unknown one, export with no format and with two, a format given to
  // report, --file without a value and with an empty one, and a stray argument.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"print"},
      {"export"},
      {"export", "--plain", "--lines"},
      {"report", "--plain"},
      {"labels", "--file"},
      {"labels", "--file="},
      {"report", "extra"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Captured r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The status alone proves little here: a missing names file also gives 2, and taxnames.dat
    // does not exist in this fixture. The usage text tells the two apart.
    EXPECT_NE(r.err.find("usage: est1040 names"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace est
