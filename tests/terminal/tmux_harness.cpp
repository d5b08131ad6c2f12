#include "tmux_harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace est::term {

namespace {

// Inside single quotes the shell treats everything literally except the quote itself, so a quote
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An empty
// string becomes '', which still counts as an argument.
std::string ShQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// Returns only what the command wrote to standard output. The exit status is dropped, and a failed
// popen also gives an empty string.
std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Monotonic, so a change of the system's date cannot stretch or cut a timeout. Only differences
// between two values mean anything.
long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// The nanosecond part must stay below one second, hence the split: 1500 ms becomes 1 s and
// 500000000 ns. A signal can end the sleep early, which the polling loops here tolerate because
// they look at the clock again.
void SleepMs(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The leading bits of the first byte tell how many bytes follow: 0xE2 shifted right by 4 is
    // 14, so two more. A byte that cannot start a character gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // A bad first byte or a sequence cut off by the end of the string yields one replacement
    // character, and decoding resumes at the very next byte.
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the first byte, 0x0F for a three-byte character. E2 94 80
    // starts as 2, becomes 0x94 and ends as 0x2500, the horizontal line.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += extra + 1;
  }
  return out;
}

// The curses line-drawing letters as box characters.
char32_t AcsToUnicode(char32_t c) {
  switch (c) {
    case U'q':
      return U'─';
    case U'x':
      return U'│';
    case U'l':
      return U'┌';
    case U'k':
      return U'┐';
    case U'm':
      return U'└';
    case U'j':
      return U'┘';
    case U't':
      return U'├';
    case U'u':
      return U'┤';
    case U'w':
      return U'┬';
    case U'v':
      return U'┴';
    case U'n':
      return U'┼';
    case U'a':
      return U'▒';
    case U'0':
      return U'█';
    case U'f':
      return U'°';
    case U'g':
      return U'±';
    case U'~':
      return U'·';
    case U'`':
      return U'◆';
    case U'y':
      return U'≤';
    case U'z':
      return U'≥';
    case U'{':
      return U'π';
    case U'}':
      return U'£';
    case U',':
      return U'←';
    case U'+':
      return U'→';
    case U'.':
      return U'↓';
    case U'-':
      return U'↑';
    default:
      return c;
  }
}

// A file of /proc, read without exceptions: the process may vanish meanwhile.
std::string ReadProc(pid_t pid, const char* what) {
  // An empty result means that the process is gone or the file cannot be read; the callers turn
  // that into 0 or -1.
  std::string out;
  int fd = ::open(("/proc/" + std::to_string(pid) + "/" + what).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  return out;
}

pid_t ParentOf(pid_t pid) {
  std::string stat = ReadProc(pid, "stat");
  // The command name stands in parentheses and may itself hold spaces or parentheses, so the
  // fields are counted from the last one. From "12 (a) b) S 7" this reads state S and parent 7.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  char state;
  pid_t ppid = 0;
  rest >> state >> ppid;
  return ppid;
}

// The one-letter process state, such as R for running, T for stopped or Z for a zombie; 0 when the
// process is gone.
char StateOf(pid_t pid) {
  std::string stat = ReadProc(pid, "stat");
  size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return 0;
  return stat[close + 2];
}

std::string ExeOf(pid_t pid) {
  char buf[4096];
  // readlink does not terminate the string, so one byte of the buffer is kept for the zero added
  // below.
  ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return buf;
}

// Resolves symbolic links so that the path can be compared with the /proc exe link, which is
// already resolved. A path that cannot be resolved is returned as it came.
std::string RealPath(const std::string& p) {
  char* r = ::realpath(p.c_str(), nullptr);
  if (r == nullptr) return p;
  std::string out = r;
  std::free(r);
  return out;
}

}  // namespace

// The reverse of DecodeUtf8 for one character: 0x2500 is split into 2, 0x14 and 0, giving E2 94
// 80.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string Utf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out += Utf8(c);
  return out;
}

bool TmuxAvailable() {
  // -1 means not asked yet; tmux is started for this check only once per test process.
  static int available = -1;
  if (available < 0) available = std::system("tmux -V >/dev/null 2>&1") == 0 ? 1 : 0;
  return available == 1;
}

std::string ProgramPath() { return EST1040_PROGRAM; }
std::string DemoPath() { return EST1040_DEMO; }

TmuxSession::TmuxSession(const std::string& program, std::vector<std::string> args)
    : TmuxSession(program, std::move(args), Options{}) {}

TmuxSession::TmuxSession(const std::string& program, std::vector<std::string> args, Options options)
    : options_(std::move(options)) {
  char tmpl[] = "/tmp/est-term-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  dir_ = tmpl;
  work_ = dir_ + "/work";
  ::mkdir(work_.c_str(), 0700);
  socket_ = "est" + std::to_string(::getpid()) + "-" + dir_.substr(dir_.size() - 6);
  const std::string exe = RealPath(program);

  std::ostringstream run;
  run << "cd " << ShQuote(work_) << " || exit 1\n";
  run << "export TERM=" << ShQuote(options_.term) << "\n";
  if (!options_.locale.empty()) run << "export LC_ALL=" << ShQuote(options_.locale) << "\n";
  for (const auto& [k, v] : options_.env) run << "export " << k << "=" << ShQuote(v) << "\n";
  run << "echo $$ > " << ShQuote(dir_ + "/shpid") << "\n";
  if (options_.interactiveShell) {
    run << "export PS1='$ ' ENV=\nexec sh -i\n";
  } else {
    std::string cmd =
        options_.launcher.empty() ? ShQuote(exe) : options_.launcher + " " + ShQuote(exe);
    for (const auto& a : args) cmd += " " + ShQuote(a);
    run << "exec 2>" << ShQuote(dir_ + "/stderr") << "\n";
    run << "stty -a > " << ShQuote(dir_ + "/before") << "\n";
    if (!options_.prelude.empty()) run << options_.prelude << "\n";
    run << cmd << "\n";
    run << "rc=$?\n";
    run << "stty -a > " << ShQuote(dir_ + "/after") << "\n";
    run << "echo $rc > " << ShQuote(dir_ + "/rc.tmp") << " && mv " << ShQuote(dir_ + "/rc.tmp")
        << " " << ShQuote(dir_ + "/rc") << "\n";
    run << "exec sleep 1000\n";
  }
  std::ofstream(dir_ + "/run.sh") << run.str();
  // The status line would take a row; escape-time 0 so that tmux passes an
  // Esc on at once. window-size is set after new-session (see below).
  std::ofstream(dir_ + "/tmux.conf")
      << "set -g status off\nset -s escape-time 0\nset -g history-limit 100\n";
  exeName_ = exe;

  Tmux("-f " + ShQuote(dir_ + "/tmux.conf") + " new-session -d -s t -x " +
       std::to_string(options_.cols) + " -y " + std::to_string(options_.rows) + " " +
       ShQuote("/bin/sh " + ShQuote(dir_ + "/run.sh")));
  // Setting window-size in the start-up file crashes tmux 3.3a.
  Tmux("set -g window-size manual");
  started_ = true;
}

// The server goes first, since its socket lies inside the directory removed next.
TmuxSession::~TmuxSession() {
  if (started_) Tmux("kill-server");
  if (!dir_.empty()) RunCommand("rm -rf " + ShQuote(dir_));
}

// A directory and socket name of its own keep this server apart from a user's tmux, and TMUX is
// unset in case the tests themselves run inside one. Error messages come back mixed into the
// output.
std::string TmuxSession::Tmux(const std::string& args) {
  return RunCommand("env -u TMUX TMUX_TMPDIR=" + ShQuote(dir_) + " tmux -L " + ShQuote(socket_) +
                    " " + args + " 2>&1");
}

// A missing file reads as an empty string, which HasExited and ProgramPid rely on while the script
// has not written its files yet.
std::string TmuxSession::Slurp(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

pid_t TmuxSession::ProgramPid() {
  // The remembered pid is used again only while it is alive, not a zombie and still runs the same
  // executable, because the system may give an old pid to another process.
  if (pid_ > 0 && ::kill(pid_, 0) == 0 && StateOf(pid_) != 'Z' && ExeOf(pid_) == exeName_)
    return pid_;
  pid_ = 0;
  std::string sh = Slurp(dir_ + "/shpid");
  pid_t shpid = std::atoi(sh.c_str());
  if (shpid <= 0) return 0;
  DIR* d = ::opendir("/proc");
  if (d == nullptr) return 0;
  while (dirent* e = ::readdir(d)) {
    pid_t p = std::atoi(e->d_name);
    if (p <= 0) continue;
    // Just after the fork the child still runs the shell's executable, so it is not taken for the
    // program until its exec is done.
    if (ParentOf(p) == shpid && StateOf(p) != 'Z' && ExeOf(p) == exeName_) {
      pid_ = p;
      break;
    }
  }
  ::closedir(d);
  return pid_;
}

char TmuxSession::ProgramState() {
  pid_t pid = ProgramPid();
  return pid > 0 ? StateOf(pid) : 0;
}

// The number of read calls the program has made so far, which rises when it takes input. -1 means
// that the program is not running or the count cannot be read.
long TmuxSession::ReadCount() {
  pid_t pid = ProgramPid();
  if (pid <= 0) return -1;
  std::istringstream in(ReadProc(pid, "io"));
  std::string key;
  long value;
  while (in >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

// Settled means three checks in a row, 30 ms apart, with no new read and the process not running.
// With counts of 10, 11, 11, 11, 11 the first change resets the run and the last value completes
// it. A program that has ended counts as settled; false means the time ran out.
bool TmuxSession::WaitSettled(int timeoutMs) {
  const long long end = NowMs() + timeoutMs;
  long last = ReadCount();
  int quiet = 0;
  while (NowMs() < end) {
    SleepMs(30);
    long now = ReadCount();
    if (now < 0) return true;  // ended
    pid_t pid = ProgramPid();
    if (now == last && (pid <= 0 || StateOf(pid) != 'R'))
      ++quiet;
    else
      quiet = 0;
    last = now;
    // Quiet for longer than the program's Esc delay.
    if (quiet >= 3) return true;
  }
  return false;
}

bool TmuxSession::SendAndWait(const std::string& sendArgs) {
  // Make sure the program is running (it may still be starting).
  if (!options_.interactiveShell) WaitFor([&] { return ProgramPid() > 0 || HasExited(); }, 3000);
  // A stopped program reads nothing: the keys are for the shell.
  long before = ProgramState() == 'T' ? -1 : ReadCount();
  Tmux("send-keys -t t " + sendArgs);
  if (before < 0) return true;  // no program to wait for (a shell, or it ended)
  const long long end = NowMs() + 3000;
  while (NowMs() < end) {
    long now = ReadCount();
    // A count of -1 here means that the key ended the program, which is a success too.
    if (now < 0 || now > before) return WaitSettled();
    SleepMs(5);
  }
  return false;
}

bool TmuxSession::Key(const std::string& tmuxKey) { return SendAndWait(ShQuote(tmuxKey)); }

bool TmuxSession::Type(const std::string& text) {
  std::u32string chars = DecodeUtf8(text);
  bool ok = true;
  // As bytes in hexadecimal: tmux would take a lone ";" for a command separator.
  for (char32_t c : chars) {
    std::string hex;
    for (unsigned char b : Utf8(c)) {
      // Two hexadecimal digits, a space and the terminating zero.
      char h[4];
      std::snprintf(h, sizeof h, "%02x ", b);
      hex += h;
    }
    // The send stands before && ok so that the remaining characters are still typed after one has
    // failed. Waiting for each one makes them arrive as separate keystrokes.
    ok = SendAndWait("-H " + hex) && ok;
  }
  return ok;
}

bool TmuxSession::SendHex(const std::string& hexBytes) { return SendAndWait("-H " + hexBytes); }

// Needs a running program: without one the count stays at -1 and the result is false after three
// seconds. Any change of the count ends the first wait, including the drop to -1 when the program
// exits.
bool TmuxSession::Paste(const std::string& text) {
  Tmux("set-buffer -b paste -- " + ShQuote(text));
  long before = ReadCount();
  Tmux("paste-buffer -d -b paste -t t");
  return WaitFor([&] { return ReadCount() != before; }, 3000) && WaitSettled();
}

std::vector<std::u32string> TmuxSession::Screen() {
  std::string out = Tmux("capture-pane -p -t t");
  std::vector<std::u32string> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line) && static_cast<int>(rows.size()) < options_.rows)
    rows.push_back(DecodeUtf8(line));
  while (static_cast<int>(rows.size()) < options_.rows) rows.emplace_back();
  for (auto& r : rows)
    if (static_cast<int>(r.size()) < options_.cols) r.resize(options_.cols, U' ');
  return rows;
}

std::string TmuxSession::Row(int row) {
  auto rows = Screen();
  if (row < 1 || row > static_cast<int>(rows.size())) return {};
  return Utf8(rows[row - 1]);
}

// Column and length count characters, not bytes, so a box character is one. A position outside the
// screen gives an empty string, and a length past the end of the row is cut there.
std::string TmuxSession::Text(int row, int col, int length) {
  auto rows = Screen();
  if (row < 1 || row > static_cast<int>(rows.size()) || col < 1) return {};
  const auto& r = rows[row - 1];
  if (col - 1 >= static_cast<int>(r.size())) return {};
  return Utf8(r.substr(col - 1, length));
}

// Each row is numbered and closed by a bar so that trailing spaces show in failure messages.
// Searches in this text cannot match across two rows.
std::string TmuxSession::ScreenText() {
  std::string out;
  int n = 0;
  for (const auto& r : Screen()) {
    char num[16];
    std::snprintf(num, sizeof num, "%2d|", ++n);
    out += num + Utf8(r) + "|\n";
  }
  return out;
}

// Replays the captured text with its escape sequences: colours and attributes gather in cur and
// are copied into each character's cell. They carry on over line ends until a sequence changes
// them.
std::vector<std::vector<CellInfo>> TmuxSession::Cells() {
  std::string out = Tmux("capture-pane -p -e -t t");
  std::vector<std::vector<CellInfo>> cells(options_.rows, std::vector<CellInfo>(options_.cols));
  CellInfo cur;
  bool bold = false;      // SGR 1, until 22 or 0
  bool brightFg = false;  // SGR 90-97 (or 38;5;8-15), until another foreground
  bool acs = false;
  int row = 0, col = 0;
  std::u32string text = DecodeUtf8(out);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == U'\n') {
      ++row;
      col = 0;
      continue;
    }
    // Shift-out and shift-in switch the line-drawing set on and off; the ESC ( sequence below does
    // the same by naming a character set.
    if (c == 0x0E) {
      acs = true;
      continue;
    }
    if (c == 0x0F) {
      acs = false;
      continue;
    }
    if (c == 0x1B && i + 1 < text.size()) {
      char32_t k = text[i + 1];
      if (k == U'(' && i + 2 < text.size()) {
        acs = text[i + 2] == U'0';
        i += 2;
        continue;
      }
      if (k != U'[') {
        ++i;
        continue;
      }
      size_t j = i + 2;
      std::string params;
      // Collects everything up to the final byte. Only sequences ending in m set attributes;
      // others are skipped whole.
      while (j < text.size() && text[j] >= 0x20 && text[j] < 0x40)
        params += static_cast<char>(text[j++]);
      if (j < text.size() && text[j] == U'm') {
        std::vector<int> ps;
        std::istringstream pin(params);
        std::string p;
        while (std::getline(pin, p, ';')) ps.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
        // A sequence without parameters is a reset, the same as 0.
        if (ps.empty()) ps.push_back(0);
        for (size_t q = 0; q < ps.size(); ++q) {
          int v = ps[q];
          if (v == 0) {
            cur = CellInfo{};
            bold = brightFg = false;
          } else if (v == 1) {
            bold = true;
          } else if (v == 22) {
            bold = false;
          } else if (v == 5) {
            cur.blink = true;
          } else if (v == 25) {
            cur.blink = false;
          } else if (v >= 30 && v <= 37) {
            cur.fg = v - 30;
            brightFg = false;
          } else if (v == 39) {
            cur.fg = -1;
            brightFg = false;
          } else if (v >= 40 && v <= 47) {
            cur.bg = v - 40;
          } else if (v == 49) {
            cur.bg = -1;
          } else if (v >= 90 && v <= 97) {
            cur.fg = v - 90;
            brightFg = true;
          } else if (v >= 100 && v <= 107) {
            cur.bg = v - 100;
          } else if ((v == 38 || v == 48) && q + 2 < ps.size() && ps[q + 1] == 5) {
            // Of the 256 colours, 8 to 15 are the bright forms of the basic eight: 38;5;12 gives
            // colour 4 and bright. Backgrounds are reduced the same way but carry no bright mark.
            int n = ps[q + 2];
            if (v == 38) {
              cur.fg = n >= 8 && n < 16 ? n - 8 : n;
              brightFg = n >= 8 && n < 16;
            } else {
              cur.bg = n >= 8 && n < 16 ? n - 8 : n;
            }
            // Steps over the two operands, or the 5 would be read as blink.
            q += 2;
          }
        }
        // Bold and a bright colour both read as bright; a plain colour after
        // a bright one ends only the latter.
        cur.bright = bold || brightFg;
      }
      // On the final byte of the sequence; the loop's own increment moves past it.
      i = j;
      continue;
    }
    if (row < options_.rows && col < options_.cols) {
      CellInfo cell = cur;
      cell.ch = acs ? AcsToUnicode(c) : c;
      cells[row][col] = cell;
    }
    ++col;
  }
  return cells;
}

TmuxSession::Cursor TmuxSession::CursorState() {
  std::istringstream in(Tmux("display -p -t t '#{cursor_y} #{cursor_x} #{cursor_flag}'"));
  Cursor c;
  int y = -1, x = -1, flag = 0;
  in >> y >> x >> flag;
  // tmux counts from 0, so y 1 and x 54 become row 2, column 55.
  c.row = y + 1;
  c.col = x + 1;
  c.visible = flag != 0;
  return c;
}

bool TmuxSession::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  const long long end = NowMs() + timeoutMs;
  for (;;) {
    // Tested before the clock, so the condition is tried at least once and a late success still
    // counts.
    if (condition()) return true;
    if (NowMs() >= end) return false;
    SleepMs(20);
  }
}

// With no row the text may stand anywhere on the screen, with a row but no column anywhere in that
// row, and with both it must start exactly there.
bool TmuxSession::WaitForText(const std::string& text, int row, int col, int timeoutMs) {
  return WaitFor(
      [&] {
        if (row <= 0) return ScreenText().find(text) != std::string::npos;
        int len = static_cast<int>(DecodeUtf8(text).size());
        if (col <= 0) return Row(row).find(text) != std::string::npos;
        return Text(row, col, len) == text;
      },
      timeoutMs);
}

bool TmuxSession::WaitForGone(const std::string& text, int timeoutMs) {
  return WaitFor([&] { return ScreenText().find(text) == std::string::npos; }, timeoutMs);
}

bool TmuxSession::Signal(int sig) {
  pid_t pid = ProgramPid();
  return pid > 0 && ::kill(pid, sig) == 0;
}

bool TmuxSession::HasExited() const { return !Slurp(dir_ + "/rc").empty(); }

// Gives the status the shell saw, or nothing when the time runs out. The shell reports a program
// killed by a signal as 128 plus its number, so SIGTERM gives 143.
std::optional<int> TmuxSession::WaitForExit(int timeoutMs) {
  if (!WaitFor([&] { return HasExited(); }, timeoutMs)) return std::nullopt;
  return std::atoi(Slurp(dir_ + "/rc").c_str());
}

std::string TmuxSession::SttyBefore() { return Slurp(dir_ + "/before"); }
std::string TmuxSession::SttyAfter() { return Slurp(dir_ + "/after"); }
std::string TmuxSession::StdErr() { return Slurp(dir_ + "/stderr"); }

void TmuxSession::Resize(int cols, int rows) {
  Tmux("resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::string TmuxSession::PaneTty() {
  std::string tty = Tmux("display-message -p -t t '#{pane_tty}'");
  while (!tty.empty() && (tty.back() == '\n' || tty.back() == '\r')) tty.pop_back();
  return tty;
}

// Only output written after this call is logged, so it must come before the action under test.
void TmuxSession::StartByteLog() {
  Tmux("pipe-pane -t t -o " + ShQuote("cat >> " + ShQuote(dir_ + "/bytes")));
}

std::string TmuxSession::LoggedBytes() {
  // The copy runs beside tmux: wait until it has caught up.
  std::string last = Slurp(dir_ + "/bytes");
  // Done when the size has held for three checks 20 ms apart; after 100 checks, about two seconds,
  // whatever has arrived is returned.
  for (int quiet = 0, tries = 0; quiet < 3 && tries < 100; ++tries) {
    SleepMs(20);
    std::string now = Slurp(dir_ + "/bytes");
    quiet = now.size() == last.size() ? quiet + 1 : 0;
    last = std::move(now);
  }
  return last;
}

bool TmuxSession::HasFile(const std::string& name) const {
  struct stat st {};
  return ::stat((work_ + "/" + name).c_str(), &st) == 0;
}

// Empty for a missing file as well as an empty one; HasFile tells them apart.
std::string TmuxSession::ReadFile(const std::string& name) const {
  return Slurp(work_ + "/" + name);
}

// Needs a session with the interactive shell. A failed assertion leaves only this function, so
// callers wrap it, like the other helpers here, in ASSERT_NO_FATAL_FAILURE.
void RunFromShell(TmuxSession& t, const std::string& commandLine) {
  ASSERT_TRUE(t.WaitForText("$ ")) << t.ScreenText();
  ASSERT_TRUE(t.Type(commandLine));
  ASSERT_TRUE(t.Key("Enter"));
}

void PassTitleScreen(TmuxSession& t) {
  // Pressed as soon as the title shows: a key ends its two pauses at once
  // and then closes it, as an operator in a hurry does. Only the title's
  // own test waits the pauses out.
  ASSERT_TRUE(t.WaitForText(" Tenmarck's", 4, 30)) << t.ScreenText();
  ASSERT_TRUE(t.Key("Space"));
  ASSERT_TRUE(t.WaitForText("Wages on  W-2 #1", 2, 4)) << t.ScreenText();
  ASSERT_TRUE(t.WaitSettled());
}

void GoToFirstWages(TmuxSession& t) {
  for (int i = 0; i < 12; ++i) {
    auto c = t.CursorState();
    // The first wages field covers columns 24 to 33 of row 2. The cursor is checked before each
    // Enter, so no key is pressed when it is already there.
    if (c.row == 2 && c.col >= 24 && c.col <= 33) return;
    ASSERT_TRUE(t.Key("Enter"));
  }
  FAIL() << "never reached the first wages field\n" << t.ScreenText();
}

void ExpectEndedRestored(TmuxSession& t, int rc) {
  auto status = t.WaitForExit();
  ASSERT_TRUE(status.has_value()) << t.ScreenText();
  EXPECT_EQ(*status, rc) << t.StdErr();
  // Without this check two missing files would compare as equal and pass for a restored terminal.
  EXPECT_FALSE(t.SttyBefore().empty());
  EXPECT_EQ(t.SttyBefore(), t.SttyAfter());
}

// Leaves from the main form and expects status 0. It needs a program started directly, since the
// check at the end waits for the rc file.
void ExitThroughPrompt(TmuxSession& t) {
  ASSERT_TRUE(t.Key("Escape"));
  ASSERT_TRUE(t.WaitForText("ontinue", 22, 12)) << t.ScreenText();
  ASSERT_TRUE(t.Key("x"));
  ExpectEndedRestored(t, 0);
}

}  // namespace est::term
