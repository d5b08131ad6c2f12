// `est1040 names ...` run in-process, standard output and error captured, on
// names files in a temporary directory.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../unit/names_test_support.h"
#include "app/cli_tools.h"

namespace est {
namespace {

using names_test::SaveAll;
using names_test::Typed;
using names_test::WriteOver;

struct Captured {
  int status;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class NamesCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/est1040-names-cli-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ScriptedPlatform p;
    SaveAll(p, {Typed("SMITH, JOHN", "12 ELM ST", "SPRINGFIELD, IL 62701", "(217) 555-0134",
                      "123-45-6789", 31250, -412),
                Typed("DOE, JANE", "1 OAK", "X", "", "", 1000000, -1234),
                Typed("ROE, RICHARD", "", "", "", "", 0, 0),
                Typed("POE, EDGAR", "", "", "", "", -7, 7)});
    namesFile = p.files()["taxnames.dat"];
    std::ofstream(dir + "/names.dat", std::ios::binary) << namesFile;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  Captured Run(std::vector<std::string> args) {
    std::fflush(stdout);
    std::fflush(stderr);
    const std::string outPath = dir + "/stdout", errPath = dir + "/stderr";
    int savedOut = dup(1), savedErr = dup(2);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    Captured c;
    c.status = RunNamesCommand(args);
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    for (int fd : {out, err, savedOut, savedErr}) close(fd);
    c.out = Slurp(outPath);
    c.err = Slurp(errPath);
    return c;
  }

  std::string dir, namesFile;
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
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const Captured missing = Run({"export", "--plain"});
  std::filesystem::rename(dir + "/names.dat", dir + "/taxnames.dat");
  const Captured found = Run({"export", "--plain"});
  std::filesystem::current_path(cwd);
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
