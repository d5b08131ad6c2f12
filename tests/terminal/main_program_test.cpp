// The built est1040 in tmux: the operator's first journey through the title,
// the main form and the exit, and the terminal given back on every way out.
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "tmux_harness.h"

namespace est::term {
namespace {

class MainProgram : public ::testing::Test {
 protected:
  void SetUp() override { EST_REQUIRE_TMUX(); }

  // From start to the main form, editing the first field.
  void StartAtMainForm() {
    t_ = std::make_unique<TmuxSession>(ProgramPath());
    ASSERT_NO_FATAL_FAILURE(PassTitleScreen(*t_));
  }

  std::unique_ptr<TmuxSession> t_;
};

TEST_F(MainProgram, TitleFormAmountFilingStatusAndFarewell) {
  t_ = std::make_unique<TmuxSession>(ProgramPath());
  ASSERT_TRUE(t_->WaitForText(" Tenmarck's", 4, 30)) << t_->ScreenText();
  ASSERT_TRUE(t_->WaitForText("< Press any key to continue >", 24, 20)) << t_->ScreenText();
  EXPECT_EQ(t_->Text(7, 5, 45), " * Easily calculate the EIC and estimated tax");
  EXPECT_EQ(t_->Text(8, 5, 43), " * Capture potential client names & numbers");
  ASSERT_TRUE(t_->Key("a"));

  // The main form, its labels and frames in place.
  ASSERT_TRUE(t_->WaitForText("Wages on  W-2 #1", 2, 4)) << t_->ScreenText();
  EXPECT_EQ(t_->Text(1, 27, 16), "  Wages   Fed WH");
  EXPECT_EQ(t_->Text(1, 52, 27), " This is an ESTIMATE only! ");
  EXPECT_EQ(t_->Text(8, 4, 19), "Other Earned Income");
  EXPECT_EQ(t_->Text(13, 47, 34), "╔════════════════════════════════╗");
  EXPECT_EQ(t_->Text(24, 2, 16), "F1-Filing Status");
  EXPECT_EQ(t_->Text(25, 2, 14), "F6-Erase Field");
  EXPECT_EQ(t_->Text(2, 24, 10), "      0.00");
  EXPECT_EQ(t_->Text(8, 71, 8), "Single  ");

  ASSERT_NO_FATAL_FAILURE(GoToFirstWages(*t_));
  ASSERT_TRUE(t_->Type("18000"));
  ASSERT_TRUE(t_->Key("Enter"));
  ASSERT_TRUE(t_->WaitForText(" 18,000.00", 2, 24)) << t_->ScreenText();

  ASSERT_TRUE(t_->Key("F1"));
  ASSERT_TRUE(t_->WaitForText("MF/Joint", 8, 71)) << t_->ScreenText();

  ASSERT_TRUE(t_->Key("Escape"));
  ASSERT_TRUE(t_->WaitForText("Continue  or", 22, 11)) << t_->ScreenText();
  ASSERT_TRUE(t_->Key("X"));
  ExpectEndedRestored(*t_, 0);

  // The farewell stays on the screen above the shell's prompt.
  ASSERT_TRUE(t_->WaitForText("Thanks for choosing TENMARCK for your tax software!", 5, 18))
      << t_->ScreenText();
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(t_->Row(r), std::string(80, ' ')) << "row " << r;
  for (int r = 6; r <= 25; ++r) EXPECT_EQ(t_->Row(r), std::string(80, ' ')) << "row " << r;
}

class MainProgramSignals : public MainProgram, public ::testing::WithParamInterface<int> {};

// A client saved twice, then the signal while a third field is half typed:
// the terminal comes back and the names file holds two whole records. Every
// signal whose default would end the program does so this way.
TEST_P(MainProgramSignals, EndTheProgramWithTheTerminalRestoredAndTheNamesFileWhole) {
  StartAtMainForm();
  ASSERT_TRUE(t_->Type("SMITH"));
  ASSERT_TRUE(t_->Key("F10"));
  ASSERT_TRUE(t_->Key("F10"));
  ASSERT_NO_FATAL_FAILURE(GoToFirstWages(*t_));
  ASSERT_TRUE(t_->Type("12"));
  ASSERT_TRUE(t_->Signal(GetParam()));
  ExpectEndedRestored(*t_, 128 + GetParam());
  const std::string names = t_->ReadFile("taxnames.dat");
  const std::string record = names.substr(0, names.size() / 2);
  ASSERT_EQ(names.size() % 2, 0u) << names;
  EXPECT_EQ(names, record + record);
  EXPECT_EQ(record.substr(0, 7), "\"SMITH ");
  EXPECT_EQ(record.substr(record.size() - 2), "\r\n");
  EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 1);
}

// On a slow disk (every fsync 600 ms) the signal comes while F10 is between
// its two writes: the program ends only once both files hold the client, so
// that the names file and the clients file agree.
TEST_P(MainProgramSignals, DuringASaveWaitUntilBothFilesHoldTheClient) {
  TmuxSession::Options o;
  // The wrapper runs in WorkDir(); the mark goes beside it, in Dir().
  o.prelude = "export LD_PRELOAD='" + std::string(EST_SLOW_SYNC_PRELOAD) +
              "' EST_SLOW_SYNC_MS=600 EST_SLOW_SYNC_MARK=\"$PWD/../synced\"";
  TmuxSession t(ProgramPath(), {}, o);
  const std::string mark = t.Dir() + "/synced";
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Type("SMITH"));
  t.Key("F10");
  ASSERT_TRUE(t.WaitFor([&] { return ::access(mark.c_str(), F_OK) == 0; })) << "no save began";
  ASSERT_TRUE(t.Signal(GetParam()));
  ExpectEndedRestored(t, 128 + GetParam());
  const std::string names = t.ReadFile("taxnames.dat");
  const std::string clients = t.ReadFile("taxclients.csv");
  EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 1) << names;
  EXPECT_EQ(names.substr(0, 7), "\"SMITH ");
  // The header and the client's row.
  EXPECT_EQ(std::count(clients.begin(), clients.end(), '\n'), 2) << clients;
  EXPECT_NE(clients.find("SMITH"), std::string::npos) << clients;
}

INSTANTIATE_TEST_SUITE_P(Signals, MainProgramSignals,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGTRAP,
                                           SIGPWR, SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMAX),
                         [](const auto& test) {
                           // The real-time signals have no abbreviation.
                           if (test.param == SIGRTMIN) return std::string("RTMIN");
                           if (test.param == SIGRTMAX) return std::string("RTMAX");
                           return std::string(sigabbrev_np(test.param));
                         });

// The shell's screen held 23 lines: the farewell still stands alone at row 5,
// with the shell's prompt below it.
TEST_F(MainProgram, FarewellOnAClearedScreenWhateverTheShellShowed) {
  TmuxSession::Options o;
  o.interactiveShell = true;
  t_ = std::make_unique<TmuxSession>(ProgramPath(), std::vector<std::string>{}, o);
  ASSERT_NO_FATAL_FAILURE(RunFromShell(*t_, "seq 22; '" + ProgramPath() + "'"));
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(*t_));
  ASSERT_TRUE(t_->Key("Escape"));
  ASSERT_TRUE(t_->WaitForText("ontinue", 22, 12)) << t_->ScreenText();
  ASSERT_TRUE(t_->Key("x"));
  ASSERT_TRUE(t_->WaitForText("Thanks for choosing TENMARCK for your tax software!", 5, 18))
      << t_->ScreenText();
  ASSERT_TRUE(t_->WaitForText("$ ", 8, 1)) << t_->ScreenText();
  const std::string blank(80, ' ');
  for (int r : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(t_->Row(r), blank) << "row " << r;
  EXPECT_EQ(t_->Text(5, 1, 17), std::string(17, ' '));
}

// The exit prompt's S, E and Q end the program after one more key without
// clearing the screen: the form stays as it stood, row 1 to row 25, with no
// line end after the last row to scroll it up.
TEST_F(MainProgram, ExitPromptQLeavesTheFormWhereItStood) {
  StartAtMainForm();
  ASSERT_TRUE(t_->Type("SMITH"));
  ASSERT_TRUE(t_->Key("Enter"));
  ASSERT_TRUE(t_->Key("Escape"));
  ASSERT_TRUE(t_->WaitForText("ontinue", 22, 12)) << t_->ScreenText();
  ASSERT_TRUE(t_->Key("q"));
  ASSERT_TRUE(t_->WaitForText(" Invalid choice ", 22, 10)) << t_->ScreenText();
  ASSERT_TRUE(t_->WaitSettled());
  t_->Key("a");
  ExpectEndedRestored(*t_, 0);
  EXPECT_EQ(t_->Text(1, 27, 16), "  Wages   Fed WH") << t_->ScreenText();
  EXPECT_EQ(t_->Text(1, 52, 27), " This is an ESTIMATE only! ");
  EXPECT_EQ(t_->Text(2, 55, 5), "SMITH");
  EXPECT_EQ(t_->Text(22, 10, 16), " Invalid choice ");
  EXPECT_EQ(t_->Text(24, 2, 16), "F1-Filing Status");
  EXPECT_EQ(t_->Text(25, 2, 14), "F6-Erase Field") << t_->ScreenText();
}

// NO_COLOR set and not empty: the form in the terminal's own colours, with
// bold and reverse where a monochrome terminal has them; empty, in colour.
TEST_F(MainProgram, NoColorDrawsTheFormAsOnAMonochromeTerminal) {
  for (const char* value : {"1", ""}) {
    SCOPED_TRACE(std::string("NO_COLOR=") + value);
    TmuxSession::Options o;
    o.env["NO_COLOR"] = value;
    TmuxSession t(ProgramPath(), {}, o);
    ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
    ASSERT_TRUE(t.WaitForText("F6-Erase Field", 25, 2)) << t.ScreenText();
    int coloured = 0, bright = 0;
    for (const auto& row : t.Cells())
      for (const CellInfo& cell : row) {
        coloured += cell.fg >= 0 || cell.bg >= 0;
        bright += cell.bright;
      }
    if (*value != '\0') {
      EXPECT_EQ(coloured, 0) << t.ScreenText();
      EXPECT_GT(bright, 0);  // the key bar and the values, in bold
      EXPECT_EQ(t.Text(11, 38, 8), "--------") << t.ScreenText();
    } else {
      EXPECT_GT(coloured, 0);
    }
    ASSERT_NO_FATAL_FAILURE(ExitThroughPrompt(t));
  }
}

// Without cursor addressing the form cannot be drawn: refused before anything
// is written, like an unknown terminal type.
TEST_F(MainProgram, TerminalWithoutCursorAddressingIsRefused) {
  TmuxSession::Options o;
  o.term = "dumb";
  t_ = std::make_unique<TmuxSession>(ProgramPath(), std::vector<std::string>{}, o);
  ExpectEndedRestored(*t_, 2);
  const std::string err = t_->StdErr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.substr(0, 8), "est1040:") << err;
  EXPECT_NE(err.find("TERM=dumb"), std::string::npos) << err;
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(t_->Row(r), std::string(80, ' ')) << t_->ScreenText();
}

}  // namespace
}  // namespace est::term
