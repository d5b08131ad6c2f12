// The terminal backend. The screen model's shown page is drawn on the real
// terminal before every key wait and pause; keys are read with poll(2) on
// standard input and a self-pipe for signals, so a waiting program uses no CPU.
// When the program ends, its last page is written again as plain text on the
// shell's screen, cleared first, so that the farewell stays in view above the
// prompt.
#include "platform/terminal/term_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

// curses after the standard headers: its macros (erase, clear, ...) would
// otherwise clash with them.
#include <curses.h>
#include <term.h>

#include "platform/ending_cleanup.h"
#include "platform/terminal/term_cp437.h"
#include "platform/terminal/term_keys.h"

namespace est {

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }
bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

namespace {

// --- What must outlive the console object: the way back to the terminal as
// it was. A signal can arrive at any moment, so everything the handlers use
// is prepared in advance and touched only with async-signal-safe calls.
struct Restore {
  bool saved = false;
  termios shellMode{};
  // Written on a fatal signal: end any half-written escape sequence, normal
  // colours, cursor shown, keypad off, cursor to the last row, a line end.
  char bytes[512] = {};
  size_t length = 0;
  int selfPipe[2] = {-1, -1};
  volatile sig_atomic_t active = 0;
};
Restore gRestore;

void WriteRaw(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe: the prepared bytes and the saved terminal modes.
void EmergencyRestore() {
  if (!gRestore.active) return;
  gRestore.active = 0;
  WriteRaw(STDOUT_FILENO, gRestore.bytes, gRestore.length);
  if (gRestore.saved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gRestore.shellMode);
}

// _exit closes every descriptor and waits for no child: a print command still
// running sees the end of its job's input and finishes on its own.
void OnEndingSignal(int sig) {
  EmergencyRestore();
  RemoveEndingLeftover();
  ::_exit(128 + sig);
}

void OnCrash(int sig) {
  EmergencyRestore();
  RemoveEndingLeftover();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnNotice(int sig) {
  // Handled on the main path: suspension, resumption and resizing need curses.
  int saved = errno;
  char c = static_cast<char>(sig);
  if (gRestore.selfPipe[1] >= 0 && ::write(gRestore.selfPipe[1], &c, 1) < 0) {
    // A full pipe already holds a notice for the main path.
  }
  errno = saved;
}

// Every signal whose default would end the program, apart from the crashes,
// ends it with the terminal given back and the status 128 + n.
const std::vector<int>& gEndingSignals = EndingSignals();
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kNoticeSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
// Ignored, so that the write fails instead: a print command that has gone
// (EPIPE, the printer's fault) and a file past the size limit (EFBIG, the
// disk full) are errors the operator is shown, with the client kept.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// What each signal did before the program took the terminal (SIG_IGN under
// nohup, for instance), given back with the terminal.
struct sigaction gPrevious[NSIG];

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // While one handler restores the terminal, no other may start.
  for (int s : gEndingSignals) sigaddset(&sa.sa_mask, s);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// Before curses starts: it puts handlers of its own in place.
void SaveDispositions() {
  for (int s : gEndingSignals) sigaction(s, nullptr, &gPrevious[s]);
  for (int s : kCrashSignals) sigaction(s, nullptr, &gPrevious[s]);
  for (int s : kNoticeSignals) sigaction(s, nullptr, &gPrevious[s]);
  for (int s : kIgnoredSignals) sigaction(s, nullptr, &gPrevious[s]);
}

void InstallHandlers() {
  for (int s : gEndingSignals) {
    // A signal the operator's shell ignores (nohup) stays ignored.
    if (gPrevious[s].sa_handler == SIG_IGN)
      ::signal(s, SIG_IGN);
    else
      Install(s, OnEndingSignal, 0);
  }
  for (int s : kCrashSignals) Install(s, OnCrash, SA_RESETHAND | SA_NODEFER);
  for (int s : kNoticeSignals) Install(s, OnNotice, SA_RESTART);
  for (int s : kIgnoredSignals) ::signal(s, SIG_IGN);
}

void ResetHandlers() {
  for (int s : gEndingSignals) sigaction(s, &gPrevious[s], nullptr);
  for (int s : kCrashSignals) sigaction(s, &gPrevious[s], nullptr);
  for (int s : kNoticeSignals) sigaction(s, &gPrevious[s], nullptr);
  for (int s : kIgnoredSignals) sigaction(s, &gPrevious[s], nullptr);
}

void AppendCap(std::string& out, const char* cap) {
  if (cap != nullptr && cap != reinterpret_cast<const char*>(-1)) out += cap;
}

class TerminalConsole;
TerminalConsole* gActive = nullptr;
std::terminate_handler gPreviousTerminate = nullptr;
void RestoreAtExit();
[[noreturn]] void RestoreOnTerminate();

// Curses colour numbers are ANSI order; the PC palette has blue and red
// swapped (PC 1 is blue, ANSI 1 is red).
constexpr short AnsiOf(int pc) {
  return static_cast<short>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2));
}

class TerminalConsole : public Console {
 public:
  TerminalConsole() {
    for (auto& row : pairs_)
      for (short& p : row) p = -1;
    // The character set only: ncursesw needs it to speak UTF-8, while the
    // number formats of the program must not follow the operator's locale.
    std::setlocale(LC_CTYPE, "");
    RequireCursorAddressing();
    if (::tcgetattr(STDIN_FILENO, &gRestore.shellMode) == 0) gRestore.saved = true;
    SaveDispositions();
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      const char* term = std::getenv("TERM");
      throw std::runtime_error(std::string("cannot use this terminal (TERM=") + (term ? term : "") +
                               ")");
    }
    set_term(screen_);
    altScreen_ = HasCap(exit_ca_mode);
    // Raw: Ctrl-C, Ctrl-\, Ctrl-S and Ctrl-Q are keys like any other (no field
    // takes them), so no single keystroke can end the program or freeze the
    // screen; Ctrl-Z is read as a key too and suspends (see Drain).
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(kEscDelayMs);
    DefineExtraKeySequences();
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    // NO_COLOR (set and not empty) asks for no colour: the page is drawn as
    // on a monochrome terminal, bright as bold and dark on light reversed.
    const char* noColor = std::getenv("NO_COLOR");
    if (has_colors() && (noColor == nullptr || *noColor == '\0')) {
      start_color();
      colors_ = COLORS;
      maxPairs_ = COLOR_PAIRS;
    }
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    charset_ = utf8_ ? KeyCharset::kUtf8 : KeyCharset::kSingleByte;
    PrepareGlyphs();

    if (::pipe2(gRestore.selfPipe, O_CLOEXEC | O_NONBLOCK) != 0)
      gRestore.selfPipe[0] = gRestore.selfPipe[1] = -1;
    PrepareEmergencyBytes();
    gActive = this;
    gRestore.active = 1;
    InstallHandlers();
    gPreviousTerminate = std::set_terminate(RestoreOnTerminate);
    static bool atexitDone = false;
    if (!atexitDone) {
      std::atexit(RestoreAtExit);
      atexitDone = true;
    }
    werase(stdscr);
    clearok(curscr, TRUE);
  }

  ~TerminalConsole() override { Shutdown(true); }

  // Gives the terminal back: the last page on the screen, the cursor where
  // the program left it (below the farewell), modes as they were.
  void Shutdown(bool drawLastPage) {
    if (gActive != this) return;
    if (drawLastPage && !suspended_) {
      try {
        Render();
      } catch (...) {
      }
    }
    gActive = nullptr;
    curs_set(1);
    endwin();
    if (drawLastPage && !tooSmall_) {
      if (altScreen_) {
        ReprintLastPage();
      } else if (HasCap(cursor_address)) {
        // The page is still on the screen: the shell's prompt goes below it.
        if (const char* cup =
                tiparm(cursor_address, screen_model_.row() - 1, screen_model_.col() - 1))
          putp(cup);
      }
    }
    std::fflush(stdout);
    gRestore.active = 0;
    if (gRestore.saved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gRestore.shellMode);
    ResetHandlers();
    std::set_terminate(gPreviousTerminate);
    for (int& fd : gRestore.selfPipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    delscreen(screen_);
    screen_ = nullptr;
  }

  // --- Console ---
  TextScreen& Screen() override { return screen_model_; }

  Key ReadKey() override {
    for (;;) {
      if (!tooSmall_ && !keys_.empty()) {
        Key k = keys_.front();
        keys_.pop_front();
        return k;
      }
      Render();
      if (tooSmall_) keys_.clear();  // typed blind: dropped, not entered
      if (keys_.empty()) WaitForInput(-1);
    }
  }

  std::optional<Key> PollKey() override {
    if (keys_.empty()) WaitForInput(0);
    if (keys_.empty() || tooSmall_) return std::nullopt;
    Key k = keys_.front();
    keys_.pop_front();
    return k;
  }

  // Also acts on a resize or a resumption that came while no key was read.
  void ShowNow() override {
    pollfd notice{gRestore.selfPipe[0], POLLIN, 0};
    if (notice.fd >= 0 && ::poll(&notice, 1, 0) > 0) HandleNotices();
    Render();
  }

  void Bell() override { Beep(); }
  void Tone() override { Beep(); }

  void Pause(int seconds) override {
    if (seconds <= 0) return;
    const long long until = NowMs() + seconds * 1000LL;
    for (;;) {
      Render();
      if (!keys_.empty() && !tooSmall_) return;
      long long left = until - NowMs();
      if (left <= 0) return;
      WaitForInput(static_cast<int>(left));
    }
  }

 private:
  // The wait after an ESC for the rest of a key's sequence: long enough for
  // a burst from the terminal, too short for a person to press two keys.
  static constexpr int kEscDelayMs = 25;

  // The form is drawn cell by cell: a terminal that cannot put the cursor on
  // a given cell (TERM=dumb, a printing terminal) would show it as one line
  // and leave the operator typing blind.
  static void RequireCursorAddressing() {
    const char* term = std::getenv("TERM");
    const std::string named = std::string("(TERM=") + (term ? term : "") + ")";
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK)
      throw std::runtime_error("cannot use this terminal " + named);
    const bool usable = HasCap(cursor_address) && !hard_copy && !generic_type;
    del_curterm(cur_term);
    if (!usable)
      throw std::runtime_error("this terminal cannot place the cursor " + named +
                               "; the estimator needs a full-screen terminal");
  }

  static long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
  }

  void Beep() {
    beep();
    std::fflush(stdout);
  }

  static bool HasCap(const char* cap) {
    return cap != nullptr && cap != reinterpret_cast<const char*>(-1) && *cap;
  }

  // After endwin on a terminal with an alternate screen, the operator is back
  // on the screen the shell had; the last page the program showed (the
  // farewell, an error code, the form after the prompt's S, E or Q) is
  // written there again, in its colours, down to the cursor or to the last
  // row that holds something, so that it stays readable above the prompt.
  void ReprintLastPage() {
    const int page = screen_model_.page();
    auto plainBlank = [&](int r, int c) {
      const Cell& cell = screen_model_.at(page, r, c);
      return cell.ch == ' ' && AttrBg(cell.attr) == 0;  // a blank on black shows nothing
    };
    int lastRow = screen_model_.row();
    int lastWidth = screen_model_.col() - 1;
    for (int r = TextScreen::kRows; r > lastRow; --r) {
      bool blank = true;
      for (int c = 1; c <= TextScreen::kCols && blank; ++c) blank = plainBlank(r, c);
      if (!blank) {
        lastRow = r;
        lastWidth = TextScreen::kCols;
        break;
      }
    }
    // On a cleared screen, wherever the shell's cursor was: the farewell
    // stands alone at its row and column.
    std::string out;
    AppendCap(out, clear_screen);
    for (int r = 1; r <= lastRow; ++r) {
      int width = r < lastRow ? TextScreen::kCols : lastWidth;
      if (r == lastRow && width <= 0) break;
      while (width > 0 && plainBlank(r, width)) --width;
      int shown = -1;  // the attribute the terminal is drawing in, -1 its default
      for (int c = 1; c <= width; ++c) {
        const Cell& cell = screen_model_.at(page, r, c);
        if (colors_ >= 8 && cell.attr != shown) {
          AppendSgr(out, cell.attr);
          shown = cell.attr;
        }
        AppendPlain(out, cell.ch);
      }
      if (shown >= 0) out += "\x1b[0m";
      // No line end after the last row written: after row 25 it would
      // scroll the page up by a row, row 1 lost.
      if (r < lastRow) out += "\r\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  }

  // The select-graphic-rendition bytes of a PC attribute, as the page drew it.
  void AppendSgr(std::string& out, uint8_t attr) {
    const int fg = AttrFg(attr);
    out += "\x1b[0";
    if ((fg & 8) && colors_ < 16) out += ";1";
    if (fg & 16) out += ";5";
    const int fgAnsi = AnsiOf(fg & 7);
    out += ((fg & 8) && colors_ >= 16) ? ";9" : ";3";
    out += static_cast<char>('0' + fgAnsi);
    out += ";4";
    out += static_cast<char>('0' + AnsiOf(AttrBg(attr)));
    out += 'm';
  }

  void AppendPlain(std::string& out, uint8_t byte) {
    const Glyph& g = glyphs_[byte];
    wchar_t wc = g.wc;
    if (g.acs != 0) {
      // Plain text has no line-drawing set: lines as - and |, corners and
      // crossings as +, anything else as #.
      if (g.acs == 'q')
        wc = L'-';
      else if (g.acs == 'x')
        wc = L'|';
      else if (std::strchr("lkmjtuwvn", g.acs) != nullptr)
        wc = L'+';
      else
        wc = L'#';
    }
    char mb[MB_LEN_MAX];
    std::mbstate_t st{};
    size_t n = std::wcrtomb(mb, wc, &st);
    if (n == static_cast<size_t>(-1)) {
      out += '?';
    } else {
      out.append(mb, n);
    }
  }

  void PrepareEmergencyBytes() {
    std::string s = "\x18";  // CAN: ends an escape sequence cut short by the signal
    AppendCap(s, exit_attribute_mode);
    AppendCap(s, cursor_normal);
    AppendCap(s, keypad_local);
    if (altScreen_) {
      AppendCap(s, exit_ca_mode);
    } else {
      if (HasCap(cursor_address)) {
        if (const char* cup = tiparm(cursor_address, LINES > 0 ? LINES - 1 : 0, 0)) s += cup;
      }
      s += "\r\n";
    }
    if (s.size() > sizeof gRestore.bytes) s.resize(sizeof gRestore.bytes);
    // Published before `length`, which a handler reads.
    std::memcpy(gRestore.bytes, s.data(), s.size());
    gRestore.length = s.size();
  }

  // For each byte: the character to draw, as the locale allows.
  void PrepareGlyphs() {
    for (int b = 0; b < 256; ++b) {
      Glyph& g = glyphs_[b];
      auto byte = static_cast<uint8_t>(b);
      wchar_t wc = static_cast<wchar_t>(cp437::ToUnicode(byte));
      char mb[MB_LEN_MAX];
      std::mbstate_t st{};
      bool showable = (utf8_ || wc < 128) && std::wcrtomb(mb, wc, &st) != static_cast<size_t>(-1) &&
                      wcwidth(wc) == 1;
      if (showable) {
        g.wc = wc;
        continue;
      }
      char acs = cp437::AcsLetter(byte);
      if (acs != 0) {
        g.acs = acs;
        continue;
      }
      g.wc = static_cast<wchar_t>(cp437::AsciiStandIn(byte));
    }
  }

  short PairFor(int fg, int bg) {
    short& p = pairs_[fg][bg];
    if (p >= 0) return p;
    if (nextPair_ >= maxPairs_) return 0;  // out of pairs: the terminal's default colours
    short fgc = AnsiOf(fg & 7);
    if ((fg & 8) && colors_ >= 16) fgc = static_cast<short>(fgc + 8);
    init_pair(static_cast<short>(nextPair_), fgc, AnsiOf(bg));
    p = static_cast<short>(nextPair_++);
    return p;
  }

  void CellToCchar(const Cell& c, cchar_t& out) {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    int fg = c.attr & 15, bg = (c.attr >> 4) & 7;
    if (c.attr & 0x80) attrs |= A_BLINK;
    if (colors_ >= 8) {
      pair = PairFor(colors_ >= 16 ? fg : fg & 7, bg);
      if ((fg & 8) && colors_ < 16) attrs |= A_BOLD;
    } else {
      if (fg & 8) attrs |= A_BOLD;
      if (bg != 0 && (fg & 7) == 0) attrs |= A_REVERSE;
    }
    const Glyph& g = glyphs_[c.ch];
    if (g.acs != 0) {
      // The line-drawing set: a curses character with the alternate set bit.
      chtype ch = NCURSES_ACS(g.acs);
      wchar_t wc[2] = {static_cast<wchar_t>(ch & A_CHARTEXT), 0};
      setcchar(&out, wc, attrs | (ch & A_ATTRIBUTES), pair, nullptr);
      return;
    }
    wchar_t wc[2] = {g.wc, 0};
    setcchar(&out, wc, attrs, pair, nullptr);
  }

  // Draws the shown page where it differs from what was drawn last, then the
  // cursor; curses sends only what changed on the terminal.
  void Render() {
    if (suspended_) return;
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    bool small = rows < TextScreen::kRows || cols < TextScreen::kCols;
    if (small) {
      if (!tooSmall_ || dirty_) {
        werase(stdscr);
        static const char kNotice[] = "Please make the terminal at least 80 x 25.";
        mvwaddnstr(stdscr, 0, 0, kNotice, cols > 0 ? cols : 0);
        curs_set(0);
        cursorShown_ = -1;
        wrefresh(stdscr);
      }
      tooSmall_ = true;
      dirty_ = false;
      drawnValid_ = false;
      return;
    }
    if (tooSmall_) {
      tooSmall_ = false;
      werase(stdscr);
      drawnValid_ = false;
    }
    if (drawnValid_ && !dirty_ && screen_model_.version() == drawnVersion_) return;
    const int page = screen_model_.page();
    const TextScreen::Page& cells = screen_model_.pageCells(page);
    for (int r = 0; r < TextScreen::kRows; ++r) {
      for (int c = 0; c < TextScreen::kCols; ++c) {
        const Cell& cell = cells[r][c];
        if (drawnValid_ && drawn_[r][c] == cell) continue;
        cchar_t cc;
        CellToCchar(cell, cc);
        mvwadd_wch(stdscr, r, c, &cc);
        drawn_[r][c] = cell;
      }
    }
    drawnValid_ = true;
    int want = screen_model_.cursorVisible() ? 1 : 0;
    if (want != cursorShown_) {
      curs_set(want);
      cursorShown_ = want;
    }
    wmove(stdscr, screen_model_.row() - 1, screen_model_.col() - 1);
    if (dirty_) clearok(curscr, TRUE);
    wrefresh(stdscr);
    dirty_ = false;
    drawnVersion_ = screen_model_.version();
  }

  // Waits up to `timeoutMs` (-1: without end) for input or a signal to act
  // on; whatever keys arrived are queued.
  void WaitForInput(int timeoutMs) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {gRestore.selfPipe[0], POLLIN, 0}};
    int n = ::poll(fds, gRestore.selfPipe[0] >= 0 ? 2 : 1, timeoutMs);
    if (n < 0) {
      if (errno == EINTR) HandleNotices();
      return;
    }
    if (fds[1].revents & POLLIN) {
      // A suspension or resize may have changed what is waiting: look again.
      HandleNotices();
      return;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) HangUp();
    if (fds[0].revents & POLLIN) {
      int avail = 0;
      if (::ioctl(STDIN_FILENO, FIONREAD, &avail) == 0 && avail == 0) HangUp();  // end of input
      Drain();
    }
  }

  // Takes everything curses can give without waiting (it still waits its
  // short Esc delay to tell Esc from the start of a key's sequence), byte by
  // byte: the characters are made from the bytes here, so that a byte that
  // makes none is one refused key and never holds up the bytes after it.
  void Drain() {
    std::vector<CursesInput> batch;
    for (;;) {
      // A character cut between two reads: its last bytes are a moment away.
      wtimeout(stdscr, EndsInsideCharacter(batch, charset_) ? kEscDelayMs : 0);
      const int r = wgetch(stdscr);
      if (r == ERR) break;
      if (r == KEY_RESIZE) {
        Resized();
        continue;
      }
      batch.push_back(CursesInput{r >= KEY_MIN, r});
    }
    if (DecodeKeys(batch, charset_, keys_)) Suspend();
  }

  void HandleNotices() {
    char sigs[64];
    ssize_t n;
    while ((n = ::read(gRestore.selfPipe[0], sigs, sizeof sigs)) > 0) {
      for (ssize_t i = 0; i < n; ++i) {
        switch (sigs[i]) {
          case SIGTSTP:
            Suspend();
            break;
          case SIGCONT:
            Resumed();
            break;
          case SIGWINCH:
            Resized();
            break;
          default:
            break;
        }
      }
    }
  }

  // Ctrl-Z (read as a key, or SIGTSTP sent from outside): the terminal as
  // the shell had it, then stop; on the way back the program's modes and a
  // full repaint.
  void Suspend() {
    suspended_ = true;
    curs_set(1);
    endwin();
    gRestore.active = 0;
    if (gRestore.saved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &gRestore.shellMode);
    std::fflush(stdout);
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, &old);
    ::kill(::getpid(), SIGTSTP);  // stops here until SIGCONT
    sigprocmask(SIG_SETMASK, &old, nullptr);
    Install(SIGTSTP, OnNotice, SA_RESTART);
    suspended_ = false;
    gRestore.active = 1;
    Resumed();
  }

  void Resumed() {
    reset_prog_mode();
    cursorShown_ = -1;
    Resized();
  }

  void Resized() {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resize_term(ws.ws_row, ws.ws_col);
    PrepareEmergencyBytes();
    werase(stdscr);
    drawnValid_ = false;
    dirty_ = true;
    Render();
  }

  [[noreturn]] void HangUp() {
    // The terminal is gone: nothing more can be read or shown.
    Shutdown(false);
    RemoveEndingLeftover();
    ::_exit(128 + SIGHUP);
  }

  struct Glyph {
    wchar_t wc = L' ';
    char acs = 0;
  };

  SCREEN* screen_ = nullptr;
  TextScreen screen_model_;
  std::deque<Key> keys_;
  Glyph glyphs_[256];
  TextScreen::Page drawn_{};
  bool drawnValid_ = false;
  bool dirty_ = true;
  uint64_t drawnVersion_ = 0;
  bool tooSmall_ = false;
  bool suspended_ = false;
  bool utf8_ = false;
  KeyCharset charset_ = KeyCharset::kSingleByte;
  bool altScreen_ = false;
  int cursorShown_ = -1;
  int colors_ = 0;
  int maxPairs_ = 0;
  int nextPair_ = 1;
  short pairs_[16][8];  // -1 until the pair is made

  friend void RestoreAtExit();
  friend void RestoreOnTerminate();
};

// exit() while the console lives: an ordinary end, the last page kept.
void RestoreAtExit() {
  if (gActive != nullptr) gActive->Shutdown(true);
}

void RestoreOnTerminate() {
  std::terminate_handler previous = gPreviousTerminate;
  if (gActive != nullptr) gActive->Shutdown(false);
  RemoveEndingLeftover();
  if (previous != nullptr) previous();
  std::abort();
}

}  // namespace

std::unique_ptr<Console> OpenTerminalConsole() { return std::make_unique<TerminalConsole>(); }

}  // namespace est
