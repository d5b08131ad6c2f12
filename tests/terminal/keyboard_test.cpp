// Keys that no field takes, in est1040 in a real terminal: Alt and control
// keys sound the tone and change nothing (the client is never lost to one
// keystroke), a paste reaches the field byte by byte in every locale, and
// Ctrl-Z suspends until fg.
#include <locale.h>

#include <algorithm>

#include "tmux_harness.h"

namespace est::term {
namespace {

long Bells(const std::string& bytes) { return std::count(bytes.begin(), bytes.end(), '\a'); }

// The client's name, row 2 from column 55, 25 wide.
std::string NameField(TmuxSession& t) { return t.Text(2, 55, 25); }

std::string Padded(const std::string& s) { return s + std::string(25 - s.size(), ' '); }

// Each key, pressed on the name field holding `typed`: one tone, the field
// and the cursor as they were, no prompt, the program still running.
void ExpectRefused(TmuxSession& t, const std::vector<std::string>& tmuxKeys,
                   const std::string& typed) {
  const TmuxSession::Cursor cursor = t.CursorState();
  const std::string screen = t.ScreenText();
  for (const std::string& k : tmuxKeys) {
    const long bells = Bells(t.LoggedBytes());
    ASSERT_TRUE(t.Key(k)) << k;
    EXPECT_EQ(Bells(t.LoggedBytes()), bells + 1) << k;
    ASSERT_GT(t.ProgramPid(), 0) << k;
    EXPECT_EQ(NameField(t), Padded(typed)) << k;
    const TmuxSession::Cursor now = t.CursorState();
    EXPECT_EQ(now.row, cursor.row) << k;
    EXPECT_EQ(now.col, cursor.col) << k;
    EXPECT_EQ(t.ScreenText(), screen) << k;
  }
}

TEST(Keyboard, AltKeysAreOneRefusedKeyAndChangeNothing) {
  EST_REQUIRE_TMUX();
  TmuxSession t(ProgramPath());
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Type("AB"));
  ASSERT_TRUE(t.WaitForText("AB", 2, 55)) << t.ScreenText();
  t.StartByteLog();
  // Alt-X once ended the program, Alt-C dropped the text, Alt-Q opened the
  // prompt with its "Invalid choice"; Alt-[ and Alt-Esc look like the start
  // of an escape sequence.
  ASSERT_NO_FATAL_FAILURE(
      ExpectRefused(t, {"M-x", "M-c", "M-q", "M-X", "M-1", "M-[", "M-Escape"}, "AB"));
  // Still the same edit: the next letter follows the text.
  ASSERT_TRUE(t.Type("c"));
  EXPECT_TRUE(t.WaitForText("ABc", 2, 55)) << t.ScreenText();
  // A lone Esc, waited out, is still Esc.
  ExitThroughPrompt(t);
}

TEST(Keyboard, ControlKeysAreRefusedAndCtrlZSuspendsUntilFg) {
  EST_REQUIRE_TMUX();
  TmuxSession::Options o;
  o.interactiveShell = true;
  TmuxSession t(ProgramPath(), {}, o);
  ASSERT_NO_FATAL_FAILURE(RunFromShell(t, "'" + ProgramPath() + "'"));
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Type("AB"));
  ASSERT_TRUE(t.WaitForText("AB", 2, 55)) << t.ScreenText();
  t.StartByteLog();
  ASSERT_NO_FATAL_FAILURE(ExpectRefused(t, {"C-c", "C-\\", "C-s", "C-q"}, "AB"));
  // Ctrl-S froze nothing: what is typed next is shown.
  ASSERT_TRUE(t.Type("C"));
  ASSERT_TRUE(t.WaitForText("ABC", 2, 55)) << t.ScreenText();

  ASSERT_TRUE(t.Key("C-z"));
  ASSERT_TRUE(t.WaitFor([&] { return t.ProgramState() == 'T'; })) << t.ScreenText();
  ASSERT_TRUE(t.WaitForGone("Wages on  W-2 #1")) << t.ScreenText();
  ASSERT_TRUE(t.Type("fg"));
  ASSERT_TRUE(t.Key("Enter"));
  ASSERT_TRUE(t.WaitForText("Wages on  W-2 #1", 2, 4)) << t.ScreenText();
  EXPECT_TRUE(t.WaitForText("ABC", 2, 55)) << t.ScreenText();
  ASSERT_TRUE(t.Type("D"));
  EXPECT_TRUE(t.WaitForText("ABCD", 2, 55)) << t.ScreenText();
  ASSERT_TRUE(t.Key("Escape"));
  ASSERT_TRUE(t.WaitForText("ontinue", 22, 12)) << t.ScreenText();
  ASSERT_TRUE(t.Key("x"));
  EXPECT_TRUE(t.WaitForText("Thanks for choosing TENMARCK for your tax software!"))
      << t.ScreenText();
}

bool LocaleInstalled(const char* name) {
  locale_t l = ::newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  if (l == static_cast<locale_t>(nullptr)) return false;
  ::freelocale(l);
  return true;
}

class KeyboardPaste : public ::testing::TestWithParam<const char*> {};

// "é" is no character of the name field: refused with the tone (once per byte
// where the locale does not read UTF-8), and the blank and "Cd" after it
// still arrive.
TEST_P(KeyboardPaste, EveryByteReachesTheFieldInOrder) {
  EST_REQUIRE_TMUX();
  const std::string locale = GetParam();
  if (!LocaleInstalled(locale.c_str())) GTEST_SKIP() << "locale " << locale << " is not installed";
  TmuxSession::Options o;
  o.locale = locale;
  TmuxSession t(ProgramPath(), {}, o);
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  t.StartByteLog();
  ASSERT_TRUE(t.Paste("Ab\xC3\xA9 Cd"));
  ASSERT_TRUE(t.WaitForText(Padded("Ab Cd"), 2, 55)) << t.ScreenText();
  EXPECT_EQ(Bells(t.LoggedBytes()), locale == "C" ? 2 : 1);
  ASSERT_TRUE(t.Key("Enter"));
  EXPECT_TRUE(t.WaitForText(Padded("AB CD"), 2, 55)) << t.ScreenText();
  ExitThroughPrompt(t);
}

INSTANTIATE_TEST_SUITE_P(Locales, KeyboardPaste, ::testing::Values("C", "C.UTF-8", "en_US.UTF-8"),
                         [](const auto& test) {
                           std::string n = test.param;
                           for (char& c : n)
                             if (c == '.' || c == '-') c = '_';
                           return n;
                         });

}  // namespace
}  // namespace est::term
