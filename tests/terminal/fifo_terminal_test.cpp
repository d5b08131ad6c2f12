// Files and print commands that must not hang the program. A FIFO in place
// of each file the program opens: the names file (F10 and
// F8), the preparer's message file (F7), an export (F8, 1) and the printer
// file. Opening one must not wait for a second program: the error screen (or
// the printer's off-line prompt) comes within the bound, and the form comes
// back with the client.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "tmux_harness.h"

namespace est::term {
namespace {

struct FifoCase {
  const char* what;
  const char* fifo;                // made in the working directory
  std::vector<std::string> setUp;  // regular files written first
  std::vector<std::string> keys;   // tmux key names; "=text" is typed
  const char* detail;              // row 2 of the error screen, or "" for the printer
};

void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.what; }

class FifoTerminal : public ::testing::TestWithParam<FifoCase> {};

TEST_P(FifoTerminal, IsRefusedAtOnceAndTheFormComesBack) {
  EST_REQUIRE_TMUX();
  const FifoCase& c = GetParam();
  ::unsetenv("EST1040_PRINTER");
  TmuxSession t(ProgramPath());
  const std::string names = "\"A\",\"B\",\"C\",\"D\",\"E\",1,2,\"01-02-1994\"\r\n";
  for (const std::string& f : c.setUp)
    std::ofstream(t.WorkDir() + "/" + f, std::ios::binary)
        << (f == "custom.msg" ? "one\r\ntwo\r\nthree\r\n" : names);
  ASSERT_EQ(::mkfifo((t.WorkDir() + "/" + c.fifo).c_str(), 0600), 0);
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Type("SMITH"));
  ASSERT_TRUE(t.Key("Enter"));
  for (const std::string& k : c.keys) ASSERT_TRUE(k[0] == '=' ? t.Type(k.substr(1)) : t.Key(k));

  if (*c.detail != '\0') {
    ASSERT_TRUE(t.WaitForText("Error Code :  75 ", 1, 1)) << t.ScreenText();
    EXPECT_EQ(t.Text(2, 1, 40).substr(0, std::string(c.detail).size()), c.detail);
    ASSERT_TRUE(t.Key("Enter"));  // ends the error screen's wait
  } else {
    ASSERT_TRUE(t.WaitForText(" Printer Offline", 22, 10)) << t.ScreenText();
    ASSERT_TRUE(t.WaitForText(" Continue  or   ", 22, 10)) << t.ScreenText();
    ASSERT_TRUE(t.Key("x"));
  }
  ASSERT_TRUE(t.WaitForText("SMITH", 2, 55)) << t.ScreenText();
  ASSERT_TRUE(t.WaitForGone("Error Code")) << t.ScreenText();
  ExitThroughPrompt(t);
}

INSTANTIATE_TEST_SUITE_P(
    EachFile, FifoTerminal,
    ::testing::Values(
        FifoCase{
            "NamesFileSaved", "taxnames.dat", {}, {"F10"}, "taxnames.dat is not a regular file"},
        FifoCase{"NamesFileRead", "taxnames.dat", {}, {"F8"}, "taxnames.dat is not a regular file"},
        FifoCase{"MessageFile", "custom.msg", {}, {"F7"}, "custom.msg is not a regular file"},
        FifoCase{"Export",
                 "fifo.dat",
                 {"taxnames.dat"},
                 {"F8", "1", "=fifo", "Enter"},
                 "fifo.dat is not a regular file"},
        FifoCase{"PrinterFile", "printer.txt", {"custom.msg"}, {"F7"}, ""}),
    [](const auto& test) { return std::string(test.param.what); });

// A print command that is still running when a signal ends the program is
// not waited for: the program ends at once, the terminal given back.
TEST(PrintCommandTerminal, StillRunningWhenASignalEndsTheProgramIsNotWaitedFor) {
  EST_REQUIRE_TMUX();
  TmuxSession::Options options;
  options.env["EST1040_PRINTER"] = "|echo $$ > pid; exec sleep 100";
  TmuxSession t(ProgramPath(), {}, options);
  std::ofstream(t.WorkDir() + "/custom.msg", std::ios::binary) << "one\r\ntwo\r\nthree\r\n";
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Key("F7"));
  ASSERT_TRUE(t.WaitFor([&] { return t.ReadFile("pid").find('\n') != std::string::npos; }));
  ASSERT_TRUE(t.Signal(SIGTERM));
  ExpectEndedRestored(t, 128 + SIGTERM);
  const pid_t command = static_cast<pid_t>(std::stol(t.ReadFile("pid")));
  if (command > 0) ::kill(command, SIGKILL);
}

}  // namespace
}  // namespace est::term

namespace est::term {
namespace {

// A print command that drains its input slowly, under a names report of
// thousands of clients: while the job runs, keys typed are refused (never
// typed into the form), Esc brings the Continue/Exit prompt and X gives the
// form back, the job given up.
TEST(PrintCommandTerminal, EscDuringASlowJobBringsThePromptAndXTheForm) {
  EST_REQUIRE_TMUX();
  TmuxSession::Options options;
  options.env["EST1040_PRINTER"] = "|while [ \"$(head -c 4096 | wc -c)\" -gt 0 ]; do sleep 1; done";
  TmuxSession t(ProgramPath(), {}, options);
  {
    std::ofstream names(t.WorkDir() + "/taxnames.dat", std::ios::binary);
    for (int i = 0; i < 5000; ++i)
      names << "\"SMITH, JOHN              \",\"12 ELM ST                \",\"SPRINGFIELD, IL "
               "62701    \",\"(217) 555-0134\",\"123-45-6789\",31250,-412,\"02-14-1994\"\r\n";
  }
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Type("LEE"));
  ASSERT_TRUE(t.Key("Enter"));
  ASSERT_TRUE(t.Key("F8"));
  ASSERT_TRUE(t.Key("3"));
  ASSERT_TRUE(t.Type("QZ"));
  ASSERT_TRUE(t.Key("Escape"));
  ASSERT_TRUE(t.WaitForText(" Continue  or   ", 22, 10)) << t.ScreenText();
  ASSERT_TRUE(t.Key("x"));
  ASSERT_TRUE(t.WaitForText("Wages on  W-2 #1", 2, 4)) << t.ScreenText();
  EXPECT_EQ(t.Text(2, 55, 5), "LEE  ") << t.ScreenText();
  ExitThroughPrompt(t);
}

}  // namespace
}  // namespace est::term
