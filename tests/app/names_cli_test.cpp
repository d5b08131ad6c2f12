// `est1040 names ...` run in-process on the in-memory Env: names files held
// in memory, standard output and error captured.
#include <gtest/gtest.h>

#include "../unit/names_test_support.h"
#include "app/cli_tools.h"
#include "platform/scripted/memory_env.h"

namespace est {
namespace {

using names_test::SaveAll;
using names_test::Typed;
using names_test::WriteOver;

struct Captured {
  int status;
  std::string out, err;
};

class NamesCliTest : public ::testing::Test {
 protected:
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
  std::string dir = "some/dir", namesFile;
};

TEST_F(NamesCliTest, WritesWhatTheMenuWrites) {
  const std::string file = dir + "/names.dat";
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"export", "--plain", "--file", file}, WriteOver(namesFile, WritePlainExport)},
      {{"export", "--file=" + file, "--lines"}, WriteOver(namesFile, WriteLinesExport)},
      {{"report", "--file", file},
       WriteOver(namesFile, WriteNamesReport, OutputChannel::Kind::kPrinter)},
      {{"labels", "--file", file},
       WriteOver(namesFile, WriteLabels, OutputChannel::Kind::kPrinter)},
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

TEST_F(NamesCliTest, MissingNamesFileIsExitStatusTwo) {
  const Captured r = Run({"report", "--file", dir + "/absent.dat"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("absent.dat not found"), std::string::npos) << r.err;
}

TEST_F(NamesCliTest, DefaultNamesFileIsTaxnamesInTheCurrentDirectory) {
  const Captured missing = Run({"export", "--plain"});
  mem.files()["taxnames.dat"] = namesFile;
  const Captured found = Run({"export", "--plain"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("taxnames.dat"), std::string::npos) << missing.err;
  EXPECT_EQ(found.status, 0);
  EXPECT_EQ(found.out, WriteOver(namesFile, WritePlainExport));
}

TEST_F(NamesCliTest, UsageErrorsAreExitStatusTwo) {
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
    EXPECT_NE(r.err.find("usage: est1040 names"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace est
