// The command line of every tool as a user meets it: help, "--", "-" for
// standard input, exit statuses and the forms of the messages. Each case is
// the program's entry run in a child process on real descriptors.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "main_entry.h"

namespace est {
namespace {

// Runs the program's entry in forked children, so that descriptors, flushing and exit status are
// those of a real process. The fixture gives each test its own temporary folder; Run puts the
// input in a file there, points the child's three standard descriptors at files, waits, and reads
// back what was written. The table tests compare the status exactly and the texts mostly by how
// they begin. The last test forks for itself, because it needs a pipe that is fed slowly instead
// of a finished file.
struct Ran {
  int status = -1;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliConventions : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array, and `dir` can
    // be set only after the call.
    char tmpl[] = "/tmp/est1040-cli-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    Write("clients.csv", "CaseId,FilingStatus,W2Wages1\na,S,1000\nb,M,2000\nc,X,3000\n");
    // A file whose name looks like an option, so that `estimate -- -h` has something to open; a
    // missing file would end with status 2.
    Write("-h", "CaseId,W2Wages1\nminus-h,1000\n");
    Write("taxnames.dat", kNamesLine);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }

  // The program with `args` in the test's folder, `input` on standard input
  // and standard output into a file (or onto `outPath`).
  Ran Run(std::vector<std::string> args, const std::string& input = "",
          const std::string& outPath = "") {
    Write("stdin", input);
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir.c_str()) != 0) _exit(99);
      // The user's settings folder is the test's own (and holds nothing).
      setenv("HOME", dir.c_str(), 1);
      unsetenv("XDG_CONFIG_HOME");
      const int in = open("stdin", O_RDONLY);
      const int out =
          open(outPath.empty() ? "stdout" : outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0) _exit(99);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      args.insert(args.begin(), "est1040");
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      const int status = MainEntry(static_cast<int>(args.size()), argv.data());
      std::fflush(nullptr);
      _exit(status);
    }
    Ran r;
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (outPath.empty()) r.out = Slurp(dir + "/stdout");
    r.err = Slurp(dir + "/stderr");
    return r;
  }

  // One names record: five quoted texts, two numbers and a quoted date, ended by CR LF. The name
  // is padded to 25 characters.
  static constexpr const char* kNamesLine =
      "\"SMITH, JOHN              \",\"12 ELM ST                \",\"SPRINGFIELD, IL 62701    "
      "\",\"(217) 555-0134\",\"123-45-6789\",31250,-412,\"02-14-1994\"\r\n";
  std::string dir;
};

TEST_F(CliConventions, HelpIsOnStandardOutputWithinEightyColumns) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help"},
      {"-h"},
      {"estimate", "--help"},
      {"estimate", "-h"},
      {"names", "--help"},
      {"names", "-h"},
      {"names", "report", "-h"},
      {"estimate", "x.csv", "-h"},
      {"open", "--help"},
      {"open", "x", "-h"},
      {"print", "-h"},
      {"print", "--help"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Ran r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("usage: est1040", 0), 0u) << r.out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    // A help or version text that cannot be written is a failure.
    const Ran full = Run(args, "", "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "est1040: standard output: No space left on device\n");
  }
  const Ran version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("est1040 ", 0), 0u);
  // The copyright and licence lines, as GNU programs print them, those of
  // the LICENSE.
  EXPECT_NE(version.out.find("\nCopyright (C) 2026 The est1040 developers\n"
                             "License MIT: <https://opensource.org/license/mit>.\n"),
            std::string::npos)
      << version.out;
  EXPECT_NE(Slurp(EST_TEST_DATA "/../../LICENSE").find("Copyright (c) 2026 The est1040 developers"),
            std::string::npos);
  EXPECT_EQ(Run({"--version"}, "", "/dev/full").status, 1);
}

TEST_F(CliConventions, ExitStatusesAndMessages) {
  const std::string csv = "CaseId,W2Wages1\nfrom-stdin,1000\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string outStart;  // the output begins so ("" for no output)
    std::string err;       // standard error begins so
  };
  const Case cases[] = {
      // Usage errors: the reason, then the usage.
      {{"--bogus"}, "", 2, "", "est1040: unknown option '--bogus'\nusage: est1040"},
      {{"frobnicate"}, "", 2, "", "est1040: unknown command 'frobnicate'\nusage: est1040"},
      {{"estimate", "--bogus"}, "", 2, "", "est1040: estimate: unknown option '--bogus'\nusage:"},
      {{"estimate", "a", "b"}, "", 2, "", "est1040: estimate: one FILE at most\nusage:"},
      {{"names"}, "", 2, "", "est1040: names: which of export, report or labels?\nusage:"},
      {{"names", "export"}, "", 2, "", "est1040: names: export needs --plain or --lines\n"},
      {{"names", "report", "--file"}, "", 2, "", "est1040: names: option '--file' needs a value"},
      {{"names", "report", "--plain"}, "", 2, "", "est1040: names: --plain and --lines are for"},
      // Standard input as "-" or by default; "--" ends the options.
      {{"estimate"}, csv, 0, "CaseId,TotalEarnedIncome,", ""},
      {{"estimate", "-"}, csv, 0, "CaseId,TotalEarnedIncome,", ""},
      {{"estimate", "--", "-h"}, csv, 0, "CaseId,TotalEarnedIncome,", ""},
      {{"names", "export", "--plain", "--file", "-"}, kNamesLine, 0, "SMITH, JOHN", ""},
      {{"names", "--plain", "--", "export"}, "", 0, "SMITH, JOHN", ""},
      // Inputs that cannot be opened: 2, before any output.
      {{"estimate", "missing.csv"}, "", 2, "", "est1040: missing.csv: No such file or directory\n"},
      {{"estimate", "."}, "", 2, "", "est1040: .: Is a directory\n"},
      // A read error is not the end of the input.
      {{"estimate", "/proc/self/mem"},
       "",
       1,
       "",
       "est1040: /proc/self/mem: read error: Input/output error\n"},
      // One form for every tool.
      {{"names", "report", "--file", "absent.dat"},
       "",
       2,
       "",
       "est1040: absent.dat: No such file or directory\n"},
      {{"names", "labels", "-f", "."}, "", 2, "", "est1040: .: Is a directory\n"},
      {{"print", "--message", "clients.csv", "-f", "absent.csv"},
       "",
       2,
       "",
       "est1040: absent.csv: No such file or directory\n"},
      // Data errors name the file and the line; the good rows are written.
      {{"estimate", "clients.csv"},
       "",
       1,
       "CaseId,",
       "est1040: clients.csv:4: CaseId c: column FilingStatus: not one of S M P H Q\n"},
      {{"estimate"},
       "CaseId,W2Wages1\nx,100000\n",
       1,
       "CaseId,",
       "est1040: -:2: CaseId x: column W2Wages1: out of range 0 to 99999\n"},
      {{"estimate"}, "CaseId,Wages\nx,1\n", 2, "", "est1040: -:1: column Wages: unknown column"},
      {{"open"}, "", 2, "", "est1040: open: which client? (a social security number or a name)\n"},
      {{"open", "a", "b"}, "", 2, "", "est1040: open: one KEY at most"},
      {{"open", "--list", "a"}, "", 2, "", "est1040: open: --list takes no KEY\nusage:"},
      {{"open", "SMITH"}, "", 2, "", "est1040: taxclients.csv: No such file or directory\n"},
      {{"open", "--list", "--file", "-"}, "CaseId,ClientName\nx,SMITH\n", 0, "x  ", ""},
      {{"print", "--message"}, "", 2, "", "est1040: print: option '--message' needs a value"},
      {{"print", "--message", "-", "-"}, "", 2, "", "est1040: print: the clients and the message"},
      {{"print"},
       csv,
       2,
       "",
       "est1040: custom.msg: No such file or directory (looked in ./, ~/.config/est1040/ or "},
      // -f / --file wherever a tool reads a file of its own; long options by
      // the start of their names.
      {{"estimate", "-f", "-", "--job", "2"}, csv, 0, "CaseId,TotalEarnedIncome,", ""},
      {{"estimate", "--fi=-"}, csv, 0, "CaseId,TotalEarnedIncome,", ""},
      {{"estimate", "-f", "a", "b"}, "", 2, "", "est1040: estimate: one FILE at most\nusage:"},
      {{"names", "export", "--pl", "-f", "-"}, kNamesLine, 0, "SMITH, JOHN", ""},
      {{"open", "--li", "-f-"}, "CaseId,ClientName\nx,SMITH\n", 0, "x  ", ""},
      {{"--vers"}, "", 0, "est1040 ", ""},
      {{"print", "--message", "clients.csv", "clients.csv"},
       "",
       1,
       "          Tenmarck's  1993 Federal 1040 ORROWEN\r\n",
       "est1040: clients.csv:4: CaseId c: column FilingStatus: not one of S M P H Q\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Ran r = Run(c.args, c.input);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.outStart.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
    }
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    }
  }
}

// The manual's SYNOPSIS shows every short option that a tool's help lists,
// under that tool.
TEST_F(CliConventions, ManualSynopsisListsEveryShortOption) {
  const std::string manual = Slurp(EST_TEST_DATA "/../../doc/est1040.1.in");
  const size_t from = manual.find(".Sh SYNOPSIS\n");
  const size_t to = manual.find(".Sh DESCRIPTION\n");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The synopsis lines of each tool: from its ".Cm TOOL" to the next ".Nm".
  std::map<std::string, std::string> synopsis;
  std::istringstream lines(manual.substr(from, to - from));
  std::string tool, line;
  while (std::getline(lines, line)) {
    if (line == ".Nm") tool.clear();
    if (tool.empty() && line.rfind(".Cm ", 0) == 0) tool = line.substr(4, line.find(' ', 4) - 4);
    if (!tool.empty()) synopsis[tool] += line + "\n";
  }
  for (const std::string command : {"estimate", "names", "open", "print"}) {
    SCOPED_TRACE(command);
    const Ran help = Run({command, "--help"});
    std::istringstream helpLines(help.out);
    int letters = 0;
    while (std::getline(helpLines, line)) {
      // "  -j, --jobs N   ..."
      if (line.size() < 6 || line.rfind("  -", 0) != 0 || line[4] != ',') continue;
      ++letters;
      EXPECT_NE(synopsis[command].find("Fl " + line.substr(3, 1)), std::string::npos)
          << "-" << line[3] << " is not in the synopsis:\n"
          << synopsis[command];
    }
    EXPECT_GE(letters, 2) << help.out;
  }
}

// Every tool stops on a full standard output and says so in one form.
TEST_F(CliConventions, ToolsStopOnAFullStandardOutput) {
  std::string csv = "CaseId,W2Wages1\n";
  for (int i = 0; i < 1000; ++i) csv += "c,1000\n";
  Write("custom.msg", "Prepared by\r\nus\r\nThanks\r\n");
  const std::vector<std::string> cases[] = {
      {"estimate"},
      {"print", "-"},
      {"names", "export", "--plain"},
      {"names", "export", "--lines"},
      {"names", "report"},
      {"names", "labels"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Ran r = Run(args, csv, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "est1040: standard output: No space left on device\n");
  }
}

// A standard input left non-blocking by whoever started the program: "no
// bytes yet" is waited out, not taken for the end.
TEST_F(CliConventions, EstimateWaitsOnANonBlockingStandardInput) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    // The child must drop its copy of the write end, or the pipe would never report its end while
    // the child itself is reading.
    close(pipeFds[1]);
    // The flag belongs to the open read end, so it carries over to descriptor 0 through dup2. The
    // parent's write end is not affected.
    fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    dup2(pipeFds[0], 0);
    const int out = open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    char program[] = "est1040", command[] = "estimate";
    char* argv[] = {program, command, nullptr};
    // Nothing is flushed between the entry and _exit, so only what the entry itself has written
    // out reaches the files.
    _exit(MainEntry(2, argv));
  }
  close(pipeFds[0]);
  // The first part stops inside the name W2Wages1, so a gap taken for the end of input would leave
  // a broken header.
  const std::string parts[] = {"CaseId,W2", "Wages1\nfirst,1000\n", "second,2000\n"};
  for (const std::string& part : parts) {
    // The pause comes before each part, the first included, so that the child has time to find the
    // pipe empty.
    usleep(100 * 1000);
    ASSERT_EQ(write(pipeFds[1], part.data(), part.size()), static_cast<ssize_t>(part.size()));
  }
  // Closing the last write end is what gives the child its real end of input; without it the wait
  // below would not return.
  close(pipeFds[1]);
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  EXPECT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_EQ(Slurp(dir + "/stderr"), "");
  const std::string out = Slurp(dir + "/stdout");
  // The header and two rows make three line ends. The leading newline in the next check ties
  // "second" to the start of a row.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
  EXPECT_NE(out.find("\nsecond,2000,"), std::string::npos) << out;
}

}  // namespace
}  // namespace est
