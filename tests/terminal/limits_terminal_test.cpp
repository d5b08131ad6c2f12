// The built est1040 against the limits and signals of a real run: a file
// size limit at F10, F7 and an export; a signal while an export is being
// written; a resize while a print command is waited for; a TERM that holds
// control bytes.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <dirent.h>

#include <fstream>
#include <string>

#include "tmux_harness.h"

namespace est::term {
namespace {

// Forty saved clients: 5,320 bytes, past a 4 KiB file size limit.
std::string FortyClients() {
  std::string names;
  for (int i = 0; i < 40; ++i)
    names +=
        "\"SMITH, JOHN              \",\"12 ELM ST                \",\"SPRINGFIELD, IL 62701    "
        "\",\"(217) 555-0134\",\"123-45-6789\",31250,-412,\"02-14-1994\"\r\n";
  return names;
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The hidden files in `dir`: the temporary files of exports.
int Temporaries(const std::string& dir) {
  int n = 0;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      n += name != "." && name != ".." && name[0] == '.';
    }
    ::closedir(d);
  }
  return n;
}

// The error screen with its number and the plain line under it; a key
// gives the form back with the client on it.
void ExpectErrorThenForm(TmuxSession& t, const std::string& code, const std::string& detail) {
  ASSERT_TRUE(t.WaitForText("Error Code :  " + code + " ", 1, 1)) << t.ScreenText();
  EXPECT_NE(t.Row(2).find(detail), std::string::npos) << t.ScreenText();
  ASSERT_TRUE(t.Key("Enter"));
  ASSERT_TRUE(t.WaitForText("SMITH", 2, 55)) << t.ScreenText();
}

// Under `ulimit -f`, a write past the limit fails (SIGXFSZ ignored) and is
// the disk full: the error screen, then the form with the client, for the
// save, the printed estimate and an export alike. Nothing is left half made.
TEST(Limits, FileSizeLimitIsTheDiskFullWithTheClientKept) {
  EST_REQUIRE_TMUX();
  ::unsetenv("EST1040_PRINTER");
  TmuxSession::Options o;
  o.prelude = "ulimit -f 8";  // 8 blocks of 512 bytes
  TmuxSession t(ProgramPath(), {}, o);
  const std::string names = FortyClients();
  Spit(t.WorkDir() + "/taxnames.dat", names);
  Spit(t.WorkDir() + "/printer.txt", names);
  Spit(t.WorkDir() + "/custom.msg", "Prepared by A. Preparer\r\nline two\r\nline three\r\n");
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Type("SMITH"));

  ASSERT_TRUE(t.Key("F10"));
  ASSERT_NO_FATAL_FAILURE(
      ExpectErrorThenForm(t, "61", "taxnames.dat cannot be written: disk full"));
  EXPECT_EQ(t.ReadFile("taxnames.dat"), names);

  ASSERT_TRUE(t.Key("F7"));
  ASSERT_NO_FATAL_FAILURE(ExpectErrorThenForm(t, "61", "disk full"));
  EXPECT_EQ(t.ReadFile("printer.txt"), names);

  ASSERT_TRUE(t.Key("F8"));
  ASSERT_TRUE(t.WaitForText("5 - Exit", 12, 25)) << t.ScreenText();
  ASSERT_TRUE(t.Key("2"));
  ASSERT_TRUE(t.WaitForText("What filename?", 5, 20)) << t.ScreenText();
  ASSERT_TRUE(t.Type("big"));
  ASSERT_TRUE(t.Key("Enter"));
  ASSERT_NO_FATAL_FAILURE(ExpectErrorThenForm(t, "61", "big.dat cannot be written: disk full"));
  EXPECT_FALSE(t.HasFile("big.dat"));
  EXPECT_EQ(Temporaries(t.WorkDir()), 0);
  ASSERT_NO_FATAL_FAILURE(ExitThroughPrompt(t));
}

class ExportSignals : public ::testing::TestWithParam<int> {};

// The signal comes while the export's temporary file is open: the terminal
// is held by XOFF as "Writing" is drawn, so the program waits there with the
// file made. The signal ends it with the terminal restored and the file gone.
TEST_P(ExportSignals, EndTheProgramWithoutLeavingTheTemporaryFile) {
  EST_REQUIRE_TMUX();
  TmuxSession t(ProgramPath());
  Spit(t.WorkDir() + "/taxnames.dat", FortyClients());
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Key("F8"));
  ASSERT_TRUE(t.WaitForText("5 - Exit", 12, 25)) << t.ScreenText();
  ASSERT_TRUE(t.Key("1"));
  ASSERT_TRUE(t.WaitForText("What filename?", 5, 20)) << t.ScreenText();
  ASSERT_TRUE(t.Type("out"));
  const int tty = ::open(t.PaneTty().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(tty, 0) << t.PaneTty();
  ASSERT_EQ(::tcflow(tty, TCOOFF), 0);
  ASSERT_TRUE(t.Key("Enter"));
  const bool made = t.WaitFor([&] { return Temporaries(t.WorkDir()) == 1; });
  ASSERT_TRUE(t.Signal(GetParam()));
  ASSERT_EQ(::tcflow(tty, TCOON), 0);
  ::close(tty);
  ASSERT_TRUE(made) << "no temporary file while the export was written";
  ExpectEndedRestored(t, 128 + GetParam());
  EXPECT_EQ(Temporaries(t.WorkDir()), 0);
  EXPECT_FALSE(t.HasFile("out.dat"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ExportSignals,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

// While the program waits for the print command to finish it reads no key,
// yet a resize is acted on at once: the notice on a small terminal, the
// form again when it is large enough.
TEST(Limits, ResizeWhileThePrintCommandIsWaitedForRepaints) {
  EST_REQUIRE_TMUX();
  TmuxSession::Options o;
  o.env["EST1040_PRINTER"] = "|cat >/dev/null; : >waiting; while [ ! -e go ]; do sleep 0.05; done";
  TmuxSession t(ProgramPath(), {}, o);
  Spit(t.WorkDir() + "/custom.msg", "Prepared by A. Preparer\r\nline two\r\nline three\r\n");
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Type("SMITH"));
  // Not Key(): the program reads no key until the command ends.
  t.Tmux("send-keys -t t F7");
  ASSERT_TRUE(t.WaitFor([&] { return t.HasFile("waiting"); })) << t.ScreenText();
  t.Resize(70, 20);
  EXPECT_TRUE(t.WaitForText("80 x 25")) << t.ScreenText();
  t.Resize(80, 25);
  EXPECT_TRUE(t.WaitForText("SMITH", 2, 55)) << t.ScreenText();
  EXPECT_TRUE(t.WaitForText("Wages on  W-2 #1", 2, 4)) << t.ScreenText();
  EXPECT_NE(t.ProgramPid(), 0);
  Spit(t.WorkDir() + "/go", "");
  ASSERT_NO_FATAL_FAILURE(ExitThroughPrompt(t));
}

// TERM is shown in the refusal with its control bytes escaped: raw, they
// would act on the operator's terminal (set its title, say).
TEST(Limits, UnusableTermIsShownWithItsControlBytesEscaped) {
  EST_REQUIRE_TMUX();
  TmuxSession::Options o;
  o.term = "vt\x1b]2;owned\x07";
  TmuxSession t(ProgramPath(), {}, o);
  ExpectEndedRestored(t, 2);
  const std::string err = t.StdErr();
  EXPECT_NE(err.find("(TERM=vt\\x1b]2;owned\\x07)"), std::string::npos) << err;
  EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
}

// SIGPIPE and SIGXFSZ make a write fail instead of ending the program.
TEST(Limits, PipeAndFileSizeSignalsDoNotEndTheProgram) {
  EST_REQUIRE_TMUX();
  TmuxSession t(ProgramPath());
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Signal(SIGPIPE));
  ASSERT_TRUE(t.Signal(SIGXFSZ));
  ASSERT_TRUE(t.Type("SMITH"));
  ASSERT_TRUE(t.WaitForText("SMITH", 2, 55)) << t.ScreenText();
  ASSERT_NO_FATAL_FAILURE(ExitThroughPrompt(t));
}

}  // namespace
}  // namespace est::term
