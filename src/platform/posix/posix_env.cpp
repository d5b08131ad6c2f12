// Real files, the printer and the date. Every failure becomes a RuntimeError
// with the number the operator is shown, and a detail naming what failed.
#include "platform/posix/posix_env.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/ending_cleanup.h"
#include "platform/plain_text.h"
#include "platform/runtime_error.h"

namespace est {

namespace {

[[noreturn]] void Fail(const std::string& name, const char* what, int err) {
  throw RuntimeError(ErrorNumberOf(err), DescribeError(name, what, err));
}

[[noreturn]] void NotRegular(const std::string& name) {
  throw RuntimeError(errnum::kPathFileAccess, name + " is not a regular file");
}

// Opens `name` to write without following a link at its last component,
// unless the link is the user's own: in a shared folder another user's link
// would lead the program's writes into a file of the operator's (a names
// line appended to .bashrc). That is the kernel's protected_symlinks rule,
// kept here whatever the machine's setting. With `anyLinkToDevice`, a link
// that leads to a device or a FIFO is followed whoever owns it (/dev/printer
// is root's). -1 with errno set when the open fails, -1 with `refused` set
// when the link is not followed or changed while it was opened.
int OpenForWriting(const std::string& name, int flags, bool anyLinkToDevice, const char*& refused) {
  refused = nullptr;
  flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_NOFOLLOW, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 || errno != ELOOP) return fd;
  struct stat link {};
  if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
    errno = ELOOP;
    return -1;
  }
  const bool own = link.st_uid == ::geteuid();
  if (!own) {
    struct stat target {};
    if (!anyLinkToDevice || ::stat(name.c_str(), &target) != 0 ||
        !(S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode))) {
      refused = "is a link of another user";
      return -1;
    }
    flags &= ~O_CREAT;
  }
  do {
    fd = ::open(name.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  // What was opened is what the same link leads to now: nothing swapped the
  // link, or what it leads to, between the look and the open.
  struct stat opened {};
  struct stat now {};
  struct stat linkNow {};
  const bool same = ::fstat(fd, &opened) == 0 && ::stat(name.c_str(), &now) == 0 &&
                    ::lstat(name.c_str(), &linkNow) == 0 && linkNow.st_dev == link.st_dev &&
                    linkNow.st_ino == link.st_ino && now.st_dev == opened.st_dev &&
                    now.st_ino == opened.st_ino &&
                    (own || S_ISCHR(opened.st_mode) || S_ISFIFO(opened.st_mode));
  if (!same) {
    ::close(fd);
    refused = "changed while it was opened";
    return -1;
  }
  return fd;
}

[[noreturn]] void RefusedLink(const std::string& name, const char* why) {
  throw RuntimeError(errnum::kPathFileAccess, name + " " + why + "; it is not followed");
}

// Opens a regular file without blocking: a FIFO, a device or a directory
// under the name is refused before it is opened (opening it could wait for
// ever or act on the device) and again after, should the name have changed.
// A file opened to write is reached through no other user's link.
int OpenRegular(const std::string& name, int flags, const char* what) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) NotRegular(name);
  int fd;
  if ((flags & O_ACCMODE) != O_RDONLY) {
    const char* refused = nullptr;
    fd = OpenForWriting(name, flags, false, refused);
    if (refused != nullptr) RefusedLink(name, refused);
  } else {
    do {
      fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) {
    const int err = errno;
    if (err == ENXIO || err == EISDIR) NotRegular(name);
    Fail(name, what, err);
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    NotRegular(name);
  }
  return fd;
}

// A file read with read(2) into the source's one buffer: a file that
// shrinks while it is read simply ends sooner, and one that fails is an
// error of the step that reads it.
class FileLines : public LineSource {
 public:
  FileLines(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
  ~FileLines() override { ::close(fd_); }

 protected:
  size_t Fill(char* to, size_t room) override {
    ssize_t n;
    do {
      n = ::read(fd_, to, room);
    } while (n < 0 && errno == EINTR);
    if (n < 0) Fail(name_, "cannot be read", errno);
    return static_cast<size_t>(n);
  }

 private:
  std::string name_;
  int fd_;
};

// Descriptors of the command-line tools' streams: reads and writes that go
// on after an interruption or a short count and wait (poll) on a descriptor
// that was left non-blocking, so that "no bytes yet" is never taken for the
// end.
void WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

// Up to `n` bytes at `offset` of `fd`, going on after an interruption; 0 at
// the end, or 0 with `err` set.
size_t ReadFdAt(int fd, char* buf, size_t n, uint64_t offset, int& err) {
  err = 0;
  for (;;) {
    const ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<size_t>(got);
    if (errno == EINTR) continue;
    err = errno;
    return 0;
  }
}

class FdInput : public InputStream {
 public:
  FdInput(int fd, bool owned) : fd_(fd), owned_(owned) {
    struct stat st;
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  }
  ~FdInput() override {
    if (owned_) ::close(fd_);
  }
  size_t Read(char* buf, size_t n, int& err) override {
    err = 0;
    for (;;) {
      const ssize_t got = ::read(fd_, buf, n);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        WaitFor(fd_, POLLIN);
        continue;
      }
      err = errno;
      return 0;
    }
  }
  bool Positioned(uint64_t& offset) override {
    if (!regular_) return false;
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) return false;
    offset = static_cast<uint64_t>(at);
    return true;
  }
  size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) override {
    return ReadFdAt(fd_, buf, n, offset, err);
  }

 private:
  int fd_;
  bool owned_;
  bool regular_ = false;
};

class FdOutput : public OutputStream {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  int Write(std::string_view bytes) override {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          WaitFor(fd_, POLLOUT);
          continue;
        }
        return errno;
      }
      if (n == 0) return ENOSPC;
      p += n;
      left -= static_cast<size_t>(n);
    }
    return 0;
  }

 private:
  int fd_;
};

// An export: written to a temporary file beside it and put in place under
// its name only once it is whole and on disk, so that the file found under
// the name is always a whole export (the former one while this one is
// written, or when it fails). A failed or unfinished export removes the
// temporary file, and so does a signal that ends the program.
class ReplacingSink : public ByteSink {
 public:
  ReplacingSink(std::string name, std::string temp, int fd)
      : name_(std::move(name)),
        temp_(std::move(temp)),
        fd_(fd),
        fdOut_(fd),
        out_(BlockSink(fdOut_, name_, size_t{1} << 16)) {}
  ~ReplacingSink() override { Discard(); }

  void Write(std::string_view bytes) override { out_->Write(bytes); }

  void Close() override {
    if (fd_ < 0) return;
    try {
      out_->Close();
      if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        Fail(name_, "cannot be written", errno);
      const int fd = fd_;
      fd_ = -1;
      if (::close(fd) != 0 && errno != EINTR) Fail(name_, "cannot be written", errno);
      // Over the name itself: a link there is replaced, never followed.
      if (::rename(temp_.c_str(), name_.c_str()) != 0) Fail(name_, "cannot be replaced", errno);
      ForgetEndingRemoval();
      temp_.clear();
    } catch (...) {
      Discard();
      throw;
    }
  }

 private:
  void Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
      ::unlink(temp_.c_str());
      ForgetEndingRemoval();
    }
    temp_.clear();
  }

  std::string name_;
  std::string temp_;  // empty once renamed or removed
  int fd_;
  FdOutput fdOut_;
  std::unique_ptr<ByteSink> out_;
};

// The temporary files of exports begin so; the rest of the name is the
// export's and six random characters.
constexpr std::string_view kTemporaryTag = ".est1040-";

// Temporary files that an export left when it was killed outright (SIGKILL,
// a power cut), in `dir`: those of this program, the user's own and not
// locked, which a live export's temporary file always is.
void RemoveStaleTemporaries(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry = e->d_name;
    if (!entry.starts_with(kTemporaryTag) || entry.size() < kTemporaryTag.size() + 8) continue;
    const int fd =
        ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(dfd, e->d_name, 0);
    ::close(fd);
  }
  ::closedir(d);
}

// SIGPIPE ignored for as long as it lives, so that writing to a print
// command that has gone away is an error, not the end of the program.
class IgnoreSigpipe {
 public:
  IgnoreSigpipe() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &old_);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &old_, nullptr); }

 private:
  struct sigaction old_ {};
};

// One print job. The destination is reached at the first Write, and again at
// each Write after one that failed, so that a printer that comes back takes
// the rest of the job. No write waits longer than the bound for a printer
// that takes nothing (a command that does not read, a reader of a FIFO that
// has stopped, a serial line held by XOFF): that is the printer off line.
//
// The whole job, from its opening to the end of its print command, has one
// bound of its own besides: a printer that takes a byte now and then, or a
// command that drains its input slowly, cannot hold the form for longer.
// While the job runs the wait hook is called at least ten times a second,
// however the printer takes the bytes; the time the hook takes (the
// operator at a prompt) does not count against the bound. A hook that
// throws ends the job at once.
class PrinterSink : public ByteSink {
 public:
  using Clock = std::chrono::steady_clock;

  PrinterSink(std::string setting, std::chrono::milliseconds wait,
              std::chrono::milliseconds jobBound, std::shared_ptr<std::vector<pid_t>> leftRunning,
              std::function<void()> whileWaiting)
      : wait_(wait),
        jobBound_(jobBound),
        jobDeadline_(Clock::now() + jobBound),
        nextHook_(Clock::now() + kHookEvery),
        leftRunning_(std::move(leftRunning)),
        whileWaiting_(std::move(whileWaiting)) {
    if (!setting.empty() && setting[0] == '|') {
      command_ = setting.substr(1);
      piped_ = true;
    } else {
      path_ = setting.empty() ? "printer.txt" : setting;
    }
  }
  ~PrinterSink() override {
    // No hook from here: what it throws could not leave a destructor.
    whileWaiting_ = nullptr;
    try {
      Close();
    } catch (const RuntimeError&) {
    }
  }

  void Write(std::string_view bytes) override {
    if (piped_) {
      // A print spooler's text filter starts a new sheet for the line end
      // after a job's last form feed, so every job would come out with a
      // blank sheet behind it. That line end is held back and sent only
      // when more of the job follows.
      if (heldLineEnd_) {
        heldLineEnd_ = false;
        Send("\r\n");
      }
      if (bytes.ends_with("\f\r\n")) {
        bytes.remove_suffix(2);
        heldLineEnd_ = true;
      }
    }
    if (fd_ < 0 && !overdue_) Connect();
    if (!terminal_) {
      Send(bytes);
      return;
    }
    // A printer that is a terminal (a serial line, or someone's screen)
    // gets the printed characters only: a control byte among a names
    // file's texts is shown, never acted on. The job's own line ends and
    // form feeds go as they are.
    std::string shown;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i < bytes.size();) {
      const size_t left = bytes.size() - i;
      const bool layout =
          p[i] == '\n' || p[i] == '\f' || (p[i] == '\r' && left > 1 && p[i + 1] == '\n');
      const size_t n = layout ? 0 : TerminalControlAt(p + i, left);
      if (n == 0) {
        shown += static_cast<char>(p[i++]);
        continue;
      }
      AppendControlEscape(shown, p + i, n);
      i += n;
    }
    Send(shown);
  }

  void Close() override {
    heldLineEnd_ = false;
    if (fd_ < 0) return;
    int status = Disconnect();
    if (piped_ && status != 0)
      throw RuntimeError(errnum::kDeviceFault,
                         Where() + " failed (exit status " + std::to_string(status) + ")");
  }

 private:
  void Send(std::string_view bytes) {
    if (overdue_) Overdue();
    if (fd_ < 0) Connect();
    IgnoreSigpipe quiet;
    int err;
    try {
      err = Pour(bytes);
    } catch (...) {
      // The hook ended the job (the operator gave it up): nothing more is
      // waited for, not even the end of its print command.
      stalled_ = true;
      throw;
    }
    if (err == 0) {
      stalled_ = false;
      return;
    }
    if (err == ETIME) {
      overdue_ = true;
      stalled_ = true;
      Overdue();
    }
    if (err == ETIMEDOUT) {
      // Still connected: a printer that takes data again (XON, a reader
      // that reads) gets the next line; the rest of this one is dropped.
      stalled_ = true;
      throw RuntimeError(errnum::kDeviceFault, Where() + " has taken nothing for " +
                                                   std::to_string((wait_.count() + 999) / 1000) +
                                                   " seconds");
    }
    try {
      Disconnect();
    } catch (const RuntimeError&) {
      // Still running: the failed write is what the operator is told.
    }
    int number = errnum::kDeviceFault;
    std::string reason = std::strerror(err);
    if (err == ENOSPC) number = errnum::kOutOfPaper;
    if (err == EIO) number = errnum::kDeviceIoError;
    // A printer file past the file size limit or the quota.
    if (err == EFBIG || err == EDQUOT) {
      number = errnum::kDiskFull;
      reason = "disk full";
    }
    throw RuntimeError(number, Where() + " did not take the line: " + reason);
  }

  // Every bound in one place: the hook's turn, the stall of the printer and
  // the end of the job. All of `bytes` written to the descriptor (left
  // non-blocking) gives 0; ETIMEDOUT when the printer has taken nothing for
  // the stall bound, ETIME when the job's own bound has passed, otherwise
  // the errno of the failure (ENOSPC for a write that takes nothing).
  int Pour(std::string_view bytes) {
    auto stallDeadline = Clock::now() + wait_;
    while (!bytes.empty()) {
      Turn();
      if (Clock::now() >= jobDeadline_) return ETIME;
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        stallDeadline = Clock::now() + wait_;
        continue;
      }
      if (n == 0) return ENOSPC;
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
      const auto now = Clock::now();
      if (now >= stallDeadline) return ETIMEDOUT;
      const auto until = std::min({stallDeadline, jobDeadline_, nextHook_});
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
      pollfd p{fd_, POLLOUT, 0};
      const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 1)));
      if (r < 0 && errno != EINTR) return errno;
    }
    return 0;
  }

  // The hook, when its turn has come; the time it took moves the job's
  // bound on.
  void Turn() {
    const auto now = Clock::now();
    if (now < nextHook_) return;
    if (whileWaiting_) {
      whileWaiting_();
      jobDeadline_ += Clock::now() - now;
    }
    nextHook_ = Clock::now() + kHookEvery;
  }

  [[noreturn]] void Overdue() {
    throw RuntimeError(errnum::kDeviceFault,
                       Where() + " did not finish the job within " + Duration(jobBound_), true);
  }

  static std::string Duration(std::chrono::milliseconds d) {
    const long long seconds = (d.count() + 999) / 1000;
    if (seconds >= 60 && seconds % 60 == 0)
      return std::to_string(seconds / 60) + (seconds == 60 ? " minute" : " minutes");
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  }

  std::string Where() const {
    return piped_ ? "the print command \"" + command_ + "\"" : "the printer " + path_;
  }

  [[noreturn]] void Unreachable(int err) {
    throw RuntimeError(errnum::kDeviceFault, Where() + " cannot be reached: " + std::strerror(err));
  }

  void Connect() {
    if (piped_) {
      Spawn();
      return;
    }
    // Not blocking while opening: a pipe with no reader or a device that is
    // not ready fails at once instead of hanging the program. The
    // descriptor stays non-blocking: every write is bounded.
    const char* refused = nullptr;
    const int fd = OpenForWriting(path_, O_WRONLY | O_APPEND | O_CREAT, true, refused);
    if (refused != nullptr) RefusedLink(path_, refused);
    if (fd < 0) Unreachable(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 ||
        !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
      ::close(fd);
      throw RuntimeError(errnum::kDeviceFault, Where() + " is not a file, a device or a FIFO");
    }
    terminal_ = S_ISCHR(st.st_mode) && ::isatty(fd) == 1;
    fd_ = fd;
  }

  void Spawn() {
    if (command_.find_first_not_of(" \t") == std::string::npos) Unreachable(EINVAL);
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) Unreachable(errno);
    pid_t pid = ::fork();
    if (pid < 0) {
      int err = errno;
      ::close(p[0]);
      ::close(p[1]);
      Unreachable(err);
    }
    if (pid == 0) {
      // The command's own output would land on the operator's screen.
      int null = ::open("/dev/null", O_RDWR);
      ::dup2(p[0], 0);
      if (null >= 0) {
        ::dup2(null, 1);
        ::dup2(null, 2);
      }
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigemptyset(&dfl.sa_mask);
      for (int s = 1; s < NSIG; ++s)
        if (s != SIGKILL && s != SIGSTOP) sigaction(s, &dfl, nullptr);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(p[0]);
    // Only the program's end of the pipe: the command reads as it likes.
    const int flags = ::fcntl(p[1], F_GETFL);
    if (flags >= 0) ::fcntl(p[1], F_SETFL, flags | O_NONBLOCK);
    fd_ = p[1];
    child_ = pid;
  }

  // Closes the destination; for a command, waits for it and gives its exit
  // status (128 + signal when a signal ended it). A command that has not
  // finished within the wait, or that stopped reading, is left running (to
  // be reaped later) and its job is a device fault: the operator gets the
  // printer prompt, not a program that reads no key.
  int Disconnect() {
    // What a stopped line still holds would keep the close waiting.
    if (stalled_ && ::isatty(fd_)) ::tcflush(fd_, TCOFLUSH);
    ::close(fd_);
    fd_ = -1;
    if (child_ <= 0) return 0;
    const pid_t child = child_;
    child_ = -1;
    const auto deadline = stalled_ ? Clock::now() : Clock::now() + wait_;
    int status = 0;
    for (;;) {
      const pid_t r = ::waitpid(child, &status, WNOHANG);
      if (r == child) break;
      if (r < 0 && errno != EINTR) return 0;
      const auto now = Clock::now();
      if (now >= deadline || now >= jobDeadline_) {
        leftRunning_->push_back(child);
        if (now >= jobDeadline_ && !stalled_) Overdue();
        throw RuntimeError(errnum::kDeviceFault, Where() + " did not finish");
      }
      struct timespec pause {
        0, 10 * 1000 * 1000
      };
      ::nanosleep(&pause, nullptr);
      try {
        Turn();
      } catch (...) {
        leftRunning_->push_back(child);
        throw;
      }
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
  }

  static constexpr std::chrono::milliseconds kHookEvery{100};

  std::chrono::milliseconds wait_;
  std::chrono::milliseconds jobBound_;
  Clock::time_point jobDeadline_;
  Clock::time_point nextHook_;  // when the hook is called next
  std::shared_ptr<std::vector<pid_t>> leftRunning_;
  std::function<void()> whileWaiting_;
  bool overdue_ = false;   // the job's bound has passed: every step fails
  bool terminal_ = false;  // the destination is a terminal device
  bool piped_ = false;
  bool heldLineEnd_ = false;  // the line end after a form feed, not yet sent
  bool stalled_ = false;      // the last write timed out: the printer takes nothing
  std::string path_;
  std::string command_;
  int fd_ = -1;
  pid_t child_ = -1;
};

}  // namespace

std::unique_ptr<LineSource> PosixEnv::OpenRead(const std::string& name) {
  int fd = OpenRegular(name, O_RDONLY, "cannot be opened");
  return std::make_unique<FileLines>(name, fd);
}

std::unique_ptr<ByteSink> PosixEnv::OpenWrite(const std::string& name) {
  // The export takes the place of whatever is under the name, a link
  // included, and is the new file: mode 0600 whatever the former file had.
  struct stat st {};
  if (::lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    NotRegular(name);
  const size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  RemoveStaleTemporaries(dir.empty() ? "." : dir);
  std::string temp;
  int fd = -1;
  for (int tries = 0;; ++tries) {
    temp = dir + std::string(kTemporaryTag) + base + ".XXXXXX";
    fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) Fail(name, "cannot be created", errno);
    // Locked while it lives, so that no other copy takes it for stale. Had
    // another copy's clean-up locked it first, that copy removes it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK || tries == 3) break;
    ::close(fd);
  }
  RemoveOnEndingSignal(temp);
  return std::make_unique<ReplacingSink>(name, temp, fd);
}

namespace {

// An exclusive lock on the whole file, taken with a bounded wait: another
// copy of the program that saves at the same moment holds it for its save.
// False when it could not be had within `wait`. A file system without locks
// is saved to unlocked rather than not at all.
bool LockWithin(int fd, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    struct timespec pause {
      0, 20 * 1000 * 1000
    };
    ::nanosleep(&pause, nullptr);
  }
}

// A file opened for appending, behind its descriptor: one write(2) per
// Write, flushed before it returns, so that the save above it knows what
// reached the disk. Closing the descriptor releases the lock.
class FdAppendFile : public AppendFile {
 public:
  FdAppendFile(std::string name, int fd, bool readable, std::chrono::milliseconds lockWait)
      : name_(std::move(name)), fd_(fd), readable_(readable), lockWait_(lockWait) {}
  ~FdAppendFile() override { ::close(fd_); }

  bool Lock() override { return LockWithin(fd_, lockWait_); }

  uint64_t Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(name_, "cannot be written", errno);
    return static_cast<uint64_t>(st.st_size);
  }

  size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) override {
    if (!readable_) {
      err = EACCES;  // what opening it to read was refused with
      return 0;
    }
    return ReadFdAt(fd_, buf, n, offset, err);
  }

  void Write(std::string_view bytes) override {
    ssize_t n;
    do {
      n = ::write(fd_, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    int err = 0;
    if (n < 0)
      err = errno;
    else if (static_cast<size_t>(n) != bytes.size())
      err = ENOSPC;
    else if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
      err = errno;
    if (err != 0) Fail(name_, "cannot be written", err);
  }

  bool Truncate(uint64_t size) override {
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 &&
           (::fsync(fd_) == 0 || errno == EINVAL || errno == EROFS);
  }

 private:
  std::string name_;
  int fd_;
  bool readable_;
  std::chrono::milliseconds lockWait_;
};

}  // namespace

std::unique_ptr<AppendFile> PosixEnv::OpenAppend(const std::string& name) {
  // Read as well, for the save to look at the file's last line; a file we
  // may only write is appended to without that look.
  int fd;
  bool readable = true;
  try {
    fd = OpenRegular(name, O_RDWR | O_APPEND | O_CREAT, "cannot be opened");
  } catch (const RuntimeError& e) {
    if (e.number() != errnum::kPermissionDenied) throw;
    fd = OpenRegular(name, O_WRONLY | O_APPEND | O_CREAT, "cannot be opened");
    readable = false;
  }
  return std::make_unique<FdAppendFile>(name, fd, readable, lockWait);
}

std::unique_ptr<Env::SignalHold> PosixEnv::HoldEndingSignals() {
  struct Held : SignalHold {
    EndingSignalsHeld held;
  };
  return std::make_unique<Held>();
}

std::unique_ptr<ByteSink> PosixEnv::OpenPrinter() {
  // Print commands left running by an earlier job, reaped once they are
  // done, without waiting.
  std::erase_if(*leftRunning_, [](pid_t pid) {
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
  const char* setting = std::getenv("EST1040_PRINTER");
  return std::make_unique<PrinterSink>(setting ? setting : "", printWait, printJobBound,
                                       leftRunning_, whileWaiting_);
}

DateTime PosixEnv::Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return DateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min,
                  tm.tm_sec};
}

long PosixEnv::ProcessId() { return static_cast<long>(::getpid()); }

// The affinity mask first: a process pinned with taskset, or confined by
// its cgroup, has fewer cores than the machine.
unsigned PosixEnv::Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::optional<std::string> PosixEnv::Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::unique_ptr<InputStream> PosixEnv::OpenInput(const std::string& name, int& err) {
  err = 0;
  int fd = 0;
  bool owned = false;
  if (name != "-") {
    do {
      fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      err = errno;
      return nullptr;
    }
    owned = true;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (owned) ::close(fd);
    err = EISDIR;
    return nullptr;
  }
  return std::make_unique<FdInput>(fd, owned);
}

OutputStream& PosixEnv::Out() {
  static FdOutput out(1);
  return out;
}

bool PosixEnv::OutIsTerminal() { return ::isatty(1) == 1; }
bool PosixEnv::InIsTerminal() { return ::isatty(0) == 1; }

OutputStream& PosixEnv::Err() {
  static FdOutput err(2);
  return err;
}

}  // namespace est
