// The terminal backend through its demo program (see demo_main.cpp): what it
// draws, the keys it reads under each terminal type, pauses, and the
// terminal given back on every way out.
#include <signal.h>

#include <chrono>

#include "tmux_harness.h"

namespace est::term {
namespace {

// The text the demo shows on row 10 for its nth key, such as "KEY 2: C122". C stands before a
// character code and E before an extended key code. The running number tells a new key from an
// earlier one with the same code.
std::string KeyLine(int n, const std::string& code) {
  return "KEY " + std::to_string(n) + ": " + code;
}

class Demo : public ::testing::Test {
 protected:
  void SetUp() override { EST_REQUIRE_TMUX(); }
  // Waits for the first page and then for the WAITING line, so that a test sends its first key
  // only once the demo has drawn its screen.
  void Start(TmuxSession::Options options = {}) {
    t_ = std::make_unique<TmuxSession>(DemoPath(), std::vector<std::string>{}, std::move(options));
    ASSERT_TRUE(t_->WaitForText("DEMO READY", 1, 1)) << t_->ScreenText();
    ASSERT_TRUE(t_->WaitForText("WAITING", 8, 1));
  }
  // The program ended with `rc` and gave the terminal back as it found it.
  void ExpectRestored(int rc) { ExpectEndedRestored(*t_, rc); }
  // Empty until Start, or the test itself, creates the session.
  std::unique_ptr<TmuxSession> t_;
};

TEST_F(Demo, DrawsCodePage437AsUnicodeAndThePcPaletteAsAnsiColours) {
  Start();
  EXPECT_EQ(t_->Text(3, 1, 19), "╔══╗ ┌─┐ │║ └┘ ¡¿ ■");
  EXPECT_EQ(t_->Text(25, 1, 10), "bottom row");
  EXPECT_EQ(t_->Text(25, 80, 1), "Z");  // the last cell, without scrolling
  EXPECT_EQ(t_->Text(1, 1, 10), "DEMO READY");

  // A snapshot indexed from 0, while Text counts rows and columns from 1: cells[4] is screen row
  // 5.
  auto cells = t_->Cells();
  // PC 1 is blue (ANSI 4), PC 4 is red (ANSI 1); 8-15 are the bright ones.
  struct Case {
    // The PC and ANSI numbers swap the red and blue bits: PC 1 (blue) is ANSI 4, and PC 3 (blue
    // and green) is ANSI 6. Adding 8 makes the colour bright, so PC 9 is ANSI 4 with bright set.
    int pcFg, ansi;
    bool bright;
  } fgs[] = {{1, 4, false}, {2, 2, false}, {3, 6, false}, {4, 1, false}, {6, 3, false},
             {7, 7, false}, {9, 4, true},  {12, 1, true}, {14, 3, true}, {15, 7, true}};
  for (const Case& c : fgs) {
    // The sample for PC colour n stands at index 3n of the row, so colour 15 is at index 45.
    const CellInfo& x = cells[4][c.pcFg * 3];
    EXPECT_EQ(x.ch, U'X');
    EXPECT_EQ(x.fg, c.ansi) << "PC colour " << c.pcFg;
    EXPECT_EQ(x.bright, c.bright) << "PC colour " << c.pcFg;
    EXPECT_EQ(x.bg, 0) << "PC colour " << c.pcFg;
  }
  const CellInfo& onBlue = cells[5][0];  // "WHITE ON BLUE": 15 on 1
  EXPECT_EQ(onBlue.fg, 7);
  EXPECT_TRUE(onBlue.bright);
  EXPECT_EQ(onBlue.bg, 4);
  const CellInfo& blink = cells[5][14];  // " BLINK YELLOW ON RED": 14+16 on 4
  EXPECT_EQ(blink.bg, 1);
  EXPECT_EQ(blink.fg, 3);
  EXPECT_TRUE(blink.blink);
  // The cell without the blink bit is checked too, so a backend that made everything blink would
  // fail.
  EXPECT_FALSE(onBlue.blink);
}

TEST_F(Demo, DrawsLinesWithTheCursesLineSetOutsideUtf8) {
  TmuxSession::Options o;
  // The C locale has no UTF-8, so the lines have to come from the terminal's own line-drawing set.
  o.locale = "C";
  Start(o);
  auto cells = t_->Cells();
  std::u32string row3;
  // The same 19 cells of row 3 that the UTF-8 test reads with Text(3, 1, 19).
  for (int c = 0; c < 19; ++c) row3 += cells[2][c].ch;
  // Double lines fall back to single ones; letters without a line character
  // to their nearest ASCII.
  EXPECT_EQ(Utf8(row3), "┌──┐ ┌─┐ ││ └┘ !? █");
}

// A key by tmux's name for it, and the code the demo must report, in KeyLine's notation.
struct KeyCase {
  const char* tmuxKey;
  const char* code;
};

// The parameter is the terminal type the demo is started under.
class DemoKeys : public Demo, public ::testing::WithParamInterface<const char*> {};

TEST_P(DemoKeys, EveryKeyTheEditorKnowsUnderThisTerminalType) {
  TmuxSession::Options o;
  o.term = GetParam();
  Start(o);
  // BSpace and C-h must both arrive as character 8. F12 must arrive as the refused key E0, and the
  // Escape after it must still be read as a key of its own.
  static const KeyCase kKeys[] = {
      {"Enter", "C13"}, {"Tab", "C9"},    {"BSpace", "C8"}, {"C-h", "C8"},     {"Escape", "C27"},
      {"a", "C97"},     {"F1", "E59"},    {"F2", "E60"},    {"F3", "E61"},     {"F4", "E62"},
      {"F5", "E63"},    {"F6", "E64"},    {"F7", "E65"},    {"F8", "E66"},     {"F9", "E67"},
      {"F10", "E68"},   {"Up", "E72"},    {"Down", "E80"},  {"Left", "E75"},   {"Right", "E77"},
      {"Home", "E71"},  {"End", "E79"},   {"BTab", "E15"},  {"IC", "E82"},     {"DC", "E83"},
      {"PPage", "E73"}, {"NPage", "E81"}, {"F12", "E0"},    {"Escape", "C27"},
  };
  int n = 0;
  for (const KeyCase& k : kKeys) {
    ASSERT_TRUE(t_->Key(k.tmuxKey)) << k.tmuxKey;
    // Each key is confirmed before the next is sent. Otherwise an Escape could run together with
    // the bytes of the following key and be read as the start of a sequence.
    ASSERT_TRUE(t_->WaitForText(KeyLine(++n, k.code), 10, 1))
        << GetParam() << ": key " << k.tmuxKey << " gave " << t_->Row(10);
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, DemoKeys,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen-256color",
                                           "linux"),
                         [](const auto& test) {
                           // Test names may hold only letters, digits and underscores, so
                           // xterm-256color becomes xterm_256color.
                           std::string n = test.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

TEST_F(Demo, TypedCharactersBecomeCodePage437AndUnknownSequencesOneRefusedKey) {
  Start();
  struct {
    const char* text;
    const char* code;
  } typed[] = {{"¡", "C173"}, {"¿", "C168"}, {"é", "C130"},
               {"€", "E0"},   {"7", "C55"},  {"\"", "C34"}};
  int n = 0;
  // The codes are positions in code page 437, not Unicode: é is 130 there. The euro sign has no
  // place in that page and comes back as E0.
  for (const auto& k : typed) {
    ASSERT_TRUE(t_->Type(k.text));
    ASSERT_TRUE(t_->WaitForText(KeyLine(++n, k.code), 10, 1)) << k.text << " gave " << t_->Row(10);
  }
  // ESC [ 9 9 ~ is no key at all: one refused key, not an Esc and four more.
  ASSERT_TRUE(t_->SendHex("1b 5b 39 39 7e"));
  ASSERT_TRUE(t_->WaitForText(KeyLine(++n, "E0"), 10, 1)) << t_->Row(10);
  // The next ordinary key must carry the very next number, 8. Any byte left over from the sequence
  // would have been counted as a key before it.
  ASSERT_TRUE(t_->Key("x"));
  EXPECT_TRUE(t_->WaitForText(KeyLine(++n, "C120"), 10, 1)) << t_->Row(10);
}

TEST_F(Demo, AKeyEndsAPauseEarlyAndStaysQueued) {
  Start();
  ASSERT_TRUE(t_->Key("p"));
  ASSERT_TRUE(t_->WaitForText("PAUSED", 12, 1));
  // The clock starts once PAUSED is on the screen, so the pause is already running when z is sent.
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(t_->Key("z"));
  ASSERT_TRUE(t_->WaitForText("RESUMED", 12, 1));
  // The pause lasts 3 seconds; the key ended it long before.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  // The p that began the pause was key 1. Seeing z as key 2 shows that the pause left it in the
  // queue for the normal read.
  EXPECT_TRUE(t_->WaitForText(KeyLine(2, "C122"), 10, 1)) << t_->Row(10);

  // Without a key the pause runs out by itself.
  ASSERT_TRUE(t_->Key("p"));
  ASSERT_TRUE(t_->WaitForText("PAUSED", 12, 1));
  // The longer limit of 6000 ms leaves room for the full 3 seconds of the pause.
  EXPECT_TRUE(t_->WaitForText("RESUMED", 12, 1, 6000));
}

TEST_F(Demo, CursorFollowsTheModel) {
  Start();
  auto c = t_->CursorState();
  EXPECT_EQ(c.row, 8);
  EXPECT_EQ(c.col, 10);  // after "WAITING  "
  EXPECT_TRUE(c.visible);
  ASSERT_TRUE(t_->Key("t"));
  // The cursor state is polled, since the key takes effect some time after it is sent. The first t
  // hides the cursor and the second shows it again.
  ASSERT_TRUE(t_->WaitFor([&] { return !t_->CursorState().visible; }));
  ASSERT_TRUE(t_->Key("t"));
  EXPECT_TRUE(t_->WaitFor([&] { return t_->CursorState().visible; }));
}

TEST_F(Demo, LastPageStaysAboveThePromptAndTheModesComeBack) {
  Start();
  ASSERT_TRUE(t_->Key("q"));
  ExpectRestored(0);
  EXPECT_TRUE(t_->WaitForText("DEMO FAREWELL", 5, 18)) << t_->ScreenText();
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(t_->Text(r, 1, 80), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(t_->Text(1, 1, 10), std::string(10, ' '));  // the demo's first page is gone
}

class DemoSignals : public Demo, public ::testing::WithParamInterface<int> {};

TEST_P(DemoSignals, EndTheProgramWithTheTerminalRestored) {
  Start();
  ASSERT_TRUE(t_->Signal(GetParam()));
  // A program ended by a signal is reported as 128 plus its number, so SIGTERM (15) gives 143.
  ExpectRestored(128 + GetParam());
}

// sigabbrev_np gives the name without its prefix, such as TERM, which makes a valid test name.
INSTANTIATE_TEST_SUITE_P(Signals, DemoSignals, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

TEST_F(Demo, UncaughtFailureRestoresTheTerminal) {
  Start();
  ASSERT_TRUE(t_->Key("!"));
  // An exception nobody catches ends in abort, so the status is 128 + 6 = 134, and the message
  // must still reach standard error.
  ExpectRestored(128 + SIGABRT);
  EXPECT_NE(t_->StdErr().find("demo failure"), std::string::npos) << t_->StdErr();
}

TEST_F(Demo, SmallTerminalShowsANoticeUntilEnlarged) {
  Start();
  ASSERT_TRUE(t_->Key("a"));
  // Leaves a known last key on row 10, to be compared after the terminal has been small.
  ASSERT_TRUE(t_->WaitForText(KeyLine(1, "C97"), 10, 1));
  t_->Resize(60, 20);
  ASSERT_TRUE(t_->WaitForText("80 x 25")) << t_->ScreenText();
  EXPECT_TRUE(t_->WaitForGone("DEMO READY"));
  ASSERT_TRUE(t_->Key("b"));  // typed blind: dropped
  t_->Resize(80, 25);
  ASSERT_TRUE(t_->WaitForText("DEMO READY", 1, 1)) << t_->ScreenText();
  EXPECT_TRUE(t_->WaitForText(KeyLine(1, "C97"), 10, 1));
  EXPECT_EQ(t_->Text(3, 1, 4), "╔══╗");
  // The count goes from 1 to 2 here, which shows that the b typed under the notice was not kept
  // for later.
  ASSERT_TRUE(t_->Key("c"));
  EXPECT_TRUE(t_->WaitForText(KeyLine(2, "C99"), 10, 1)) << t_->Row(10);
}

TEST_F(Demo, CtrlZSuspendsWithTheShellsModesAndFgRepaints) {
  TmuxSession::Options o;
  o.interactiveShell = true;
  // The demo is typed as a command into a shell instead of being started directly, because
  // suspending and fg need the shell's job control.
  t_ = std::make_unique<TmuxSession>(DemoPath(), std::vector<std::string>{}, o);
  ASSERT_TRUE(t_->WaitForText("$ ")) << t_->ScreenText();
  // The modes before the demo runs are the reference for both later comparisons. The quotes keep a
  // path with blanks in one piece.
  ASSERT_TRUE(t_->Type("stty -a > before; '" + DemoPath() + "'"));
  ASSERT_TRUE(t_->Key("Enter"));
  ASSERT_TRUE(t_->WaitForText("DEMO READY", 1, 1)) << t_->ScreenText();
  ASSERT_TRUE(t_->Key("a"));
  ASSERT_TRUE(t_->WaitForText(KeyLine(1, "C97"), 10, 1));

  ASSERT_TRUE(t_->Key("C-z"));
  // T is the state of a stopped process. Waiting for it ensures that the next line typed goes to
  // the shell and not to the demo.
  ASSERT_TRUE(t_->WaitFor([&] { return t_->ProgramState() == 'T'; })) << t_->ScreenText();
  ASSERT_TRUE(t_->WaitForGone("DEMO READY")) << t_->ScreenText();
  ASSERT_TRUE(t_->Type("stty -a > suspended"));
  ASSERT_TRUE(t_->Key("Enter"));
  // The shell creates the file before stty writes to it, so the test waits for contents and not
  // just for the file.
  ASSERT_TRUE(t_->WaitFor([&] { return !t_->ReadFile("suspended").empty(); }));
  EXPECT_EQ(t_->ReadFile("suspended"), t_->ReadFile("before"));

  ASSERT_TRUE(t_->Type("fg"));
  ASSERT_TRUE(t_->Key("Enter"));
  ASSERT_TRUE(t_->WaitForText("DEMO READY", 1, 1)) << t_->ScreenText();
  // The repaint has to bring back the last key line as well as the fixed text.
  EXPECT_TRUE(t_->WaitForText(KeyLine(1, "C97"), 10, 1)) << t_->ScreenText();
  EXPECT_EQ(t_->Text(3, 1, 4), "╔══╗");
  ASSERT_TRUE(t_->Key("b"));
  // Number 2 shows that nothing typed at the shell meanwhile was counted as a key by the demo.
  ASSERT_TRUE(t_->WaitForText(KeyLine(2, "C98"), 10, 1)) << t_->ScreenText();
  ASSERT_TRUE(t_->Key("q"));
  ASSERT_TRUE(t_->WaitForText("DEMO FAREWELL")) << t_->ScreenText();
  ASSERT_TRUE(t_->Type("stty -a > after"));
  ASSERT_TRUE(t_->Key("Enter"));
  ASSERT_TRUE(t_->WaitFor([&] { return !t_->ReadFile("after").empty(); }));
  EXPECT_EQ(t_->ReadFile("after"), t_->ReadFile("before"));
}

}  // namespace
}  // namespace est::term
