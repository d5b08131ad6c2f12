// Runs a built program in a private tmux server at 80x25 and reads its screen:
// the harness of every terminal test.
//
// How to write a terminal test (a *_test.cpp file in tests/terminal/ is built
// into `terminal_tests` and registered with CTest; no CMake edit needed):
//
//   #include "tmux_harness.h"
//   TEST(MyJourney, SavesAClient) {
//     EST_REQUIRE_TMUX();                       // skipped, not failed, without tmux
//     est::term::TmuxSession t(est::term::ProgramPath());   // est1040, no arguments
//     ASSERT_TRUE(t.WaitForText("< Press any key to continue >"));
//     t.Key("Enter");                           // one key, tmux's name for it
//     ASSERT_TRUE(t.WaitForText("Wages", 2, 1)); // text at row 2, column 1 (from 1)
//     t.Type("18000");                          // literal characters, one at a time
//     t.Key("Enter");
//     ASSERT_TRUE(t.WaitForText(" 18,000.00", 2, 24));
//     t.Key("Escape"); t.Key("x");
//     auto rc = t.WaitForExit();                // the program's exit status
//     ASSERT_TRUE(rc.has_value()); EXPECT_EQ(*rc, 0);
//     EXPECT_EQ(t.SttyBefore(), t.SttyAfter()); // terminal modes given back
//     EXPECT_TRUE(t.HasFile("taxnames.dat"));   // files land in t.WorkDir()
//   }
//
// What it does for you:
// - Each session has its own tmux server (-L, with its socket inside a fresh
//   temporary directory that the destructor kills and removes), 80x25,
//   `window-size manual`, `escape-time 0`, TERM=tmux-256color and
//   LC_ALL=C.UTF-8 unless Options say otherwise.
// - The program runs from WorkDir() (a fresh, empty directory) under a small
//   sh wrapper that saves `stty -a` before and after it and its exit status,
//   then sleeps, so the last screen stays readable. The wrapper's and the
//   program's standard error go to a file (StdErr()), never to the pane.
// - Key() and Type() send one key at a time and wait until the program has
//   read it and gone quiet again (its read count in /proc, with bounded waits),
//   so an Esc is never merged with the key after it. They never sleep blindly.
// - Screen(), Row(), Text() read `capture-pane -p`; Cells() reads
//   `capture-pane -p -e` and gives each cell's character (curses line drawing
//   between SO/SI turned into box characters) and its colours (ANSI indexes,
//   -1 for the terminal's default; `bright` for SGR 90-97 or bold).
// - WaitFor...() poll the screen every 20 ms for at most a few seconds and
//   return false on time-out, so a test fails instead of hanging.
// - StartByteLog() and LoggedBytes() capture what the program writes to the
//   terminal (tmux pipe-pane -o), for checks of colour clears or byte counts.
#pragma once
#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace est::term {

// True when tmux can be run here.
bool TmuxAvailable();

// The built programs: est1040 itself, and the backend's demo.
std::string ProgramPath();
std::string DemoPath();

#define EST_REQUIRE_TMUX()                                                      \
  do {                                                                          \
    if (!::est::term::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed"; \
  } while (0)

struct CellInfo {
  char32_t ch = U' ';
  int fg = -1;  // ANSI colour index, -1 the default
  int bg = -1;
  bool bright = false;  // SGR 1 or 90-97
  bool blink = false;
};

class TmuxSession {
 public:
  struct Options {
    std::string term = "tmux-256color";
    std::string locale = "C.UTF-8";          // LC_ALL; empty leaves it unset
    std::map<std::string, std::string> env;  // more variables for the program
    int cols = 80;
    int rows = 25;
    // Instead of the wrapper: an interactive shell in the pane (for Ctrl-Z
    // and fg). The program is then started with Type(...) and Key("Enter").
    bool interactiveShell = false;
    // Shell lines the wrapper runs just before the program ("ulimit -f 8").
    std::string prelude;
    // Words put before the program on its command line, a command that
    // execs it in the same process ("setpriv --reuid=ann ... --"), shell
    // quoted by the caller.
    std::string launcher;
  };

  explicit TmuxSession(const std::string& program, std::vector<std::string> args = {});
  TmuxSession(const std::string& program, std::vector<std::string> args, Options options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // --- keys ---
  // One key by tmux's name: "Enter", "Escape", "Tab", "BTab", "BSpace", "F1",
  // "Up", "Home", "End", "IC", "DC", "PPage", "NPage", "C-c", "a", ...
  // Returns false when the program did not read it within the bound.
  bool Key(const std::string& tmuxKey);
  // Literal characters (UTF-8), one at a time.
  bool Type(const std::string& text);
  // Raw bytes as hexadecimal pairs ("1b 5b 39 39 7e"), sent as one key.
  bool SendHex(const std::string& hexBytes);
  // Text (UTF-8) pasted from a tmux buffer: all its bytes in one write.
  bool Paste(const std::string& text);

  // --- screen ---
  std::vector<std::u32string> Screen();  // rows x cols, padded with blanks
  std::string Row(int row);              // UTF-8, trailing blanks kept
  std::string Text(int row, int col, int length);
  std::string ScreenText();  // every row, '\n' between, for failure messages
  std::vector<std::vector<CellInfo>> Cells();
  struct Cursor {
    int row = 0, col = 0;  // from 1
    bool visible = false;
  };
  Cursor CursorState();

  bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
  // `text` anywhere on the screen, or at row/col when given (from 1).
  bool WaitForText(const std::string& text, int row = 0, int col = 0, int timeoutMs = 5000);
  bool WaitForGone(const std::string& text, int timeoutMs = 5000);

  // --- the process ---
  pid_t ProgramPid();   // 0 when not (or no longer) running
  char ProgramState();  // from /proc: 'S' sleeping, 'T' stopped, 0 when gone
  bool Signal(int sig);
  // The exit status, once the program has ended (nothing on time-out).
  std::optional<int> WaitForExit(int timeoutMs = 5000);
  std::string SttyBefore();
  std::string SttyAfter();
  std::string StdErr();
  // Waits until the program has read no input for a while (idle in a key wait).
  bool WaitSettled(int timeoutMs = 3000);
  long ReadCount();  // read system calls so far, -1 when gone

  // --- the terminal ---
  void Resize(int cols, int rows);
  // The pane's terminal device (/dev/pts/N), for tcflow and the like.
  std::string PaneTty();
  void StartByteLog();
  std::string LoggedBytes();

  // --- files ---
  const std::string& WorkDir() const { return work_; }
  const std::string& Dir() const { return dir_; }
  bool HasFile(const std::string& name) const;
  std::string ReadFile(const std::string& name) const;  // in WorkDir()

  // tmux itself, for anything else: the arguments after "tmux -L sock".
  std::string Tmux(const std::string& args);

 private:
  bool SendAndWait(const std::string& sendArgs);
  bool HasExited() const;
  std::string Slurp(const std::string& path) const;

  Options options_;
  std::string dir_;
  std::string work_;
  std::string socket_;
  std::string exeName_;  // the program's resolved path, to find its process
  pid_t pid_ = 0;
  bool started_ = false;
};

// With Options::interactiveShell: waits for the shell's prompt, then types
// `commandLine` and Enter. Call inside ASSERT_NO_FATAL_FAILURE.
void RunFromShell(TmuxSession& t, const std::string& commandLine);

// Steps of est1040's own journeys, shared by its terminal tests. They use
// gtest assertions: call them inside ASSERT_NO_FATAL_FAILURE.
// From the title screen to the main form, settled on its first field.
void PassTitleScreen(TmuxSession& t);
// Enter, field by field, up to the first W-2's wages (row 2, from column 25).
void GoToFirstWages(TmuxSession& t);
// The program has ended with `rc`, the terminal's modes as they were.
void ExpectEndedRestored(TmuxSession& t, int rc);
// Esc and X at the exit prompt; the program ends with 0, modes restored.
void ExitThroughPrompt(TmuxSession& t);

// UTF-8 of one code point / a string of them.
std::string Utf8(char32_t ch);
std::string Utf8(const std::u32string& s);

}  // namespace est::term
