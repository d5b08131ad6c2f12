// Real files, the printer and the date. Every failure becomes a RuntimeError
// with the number the operator is shown, and a detail naming what failed.
#include "platform/posix/posix_env.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/runtime_error.h"

namespace est {

namespace {

[[noreturn]] void Fail(const std::string& name, const char* what, int err) {
  throw RuntimeError(ErrorNumberOf(err), DescribeError(name, what, err));
}

// Writes all of `bytes`, going on after a short write; false with errno set
// when the descriptor refuses (a short write that cannot go on sets ENOSPC).
bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

[[noreturn]] void NotRegular(const std::string& name) {
  throw RuntimeError(errnum::kPathFileAccess, name + " is not a regular file");
}

// Opens a regular file without blocking: a FIFO, a device or a directory
// under the name is refused before it is opened (opening it could wait for
// ever or act on the device) and again after, should the name have changed.
int OpenRegular(const std::string& name, int flags, const char* what) {
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) NotRegular(name);
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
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
// temporary file.
class ReplacingSink : public ByteSink {
 public:
  ReplacingSink(std::string name, std::string target, std::string temp, int fd)
      : name_(std::move(name)),
        target_(std::move(target)),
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
      if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(name_, "cannot be replaced", errno);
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
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

  std::string name_;
  std::string target_;  // the file replaced: the name, or where its link leads
  std::string temp_;    // empty once renamed or removed
  int fd_;
  FdOutput fdOut_;
  std::unique_ptr<ByteSink> out_;
};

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
// the rest of the job.
class PrinterSink : public ByteSink {
 public:
  PrinterSink(std::string setting, std::chrono::milliseconds wait,
              std::shared_ptr<std::vector<pid_t>> leftRunning)
      : wait_(wait), leftRunning_(std::move(leftRunning)) {
    if (!setting.empty() && setting[0] == '|') {
      command_ = setting.substr(1);
      piped_ = true;
    } else {
      path_ = setting.empty() ? "printer.txt" : setting;
    }
  }
  ~PrinterSink() override {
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
    Send(bytes);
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
    if (fd_ < 0) Connect();
    IgnoreSigpipe quiet;
    if (WriteAll(fd_, bytes)) return;
    int err = errno;
    try {
      Disconnect();
    } catch (const RuntimeError&) {
      // Still running: the failed write is what the operator is told.
    }
    int number = errnum::kDeviceFault;
    if (err == ENOSPC) number = errnum::kOutOfPaper;
    if (err == EIO) number = errnum::kDeviceIoError;
    throw RuntimeError(number, Where() + " did not take the line: " + std::strerror(err));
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
    // not ready fails at once instead of hanging the program.
    int fd;
    do {
      fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                  0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) Unreachable(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 ||
        !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
      ::close(fd);
      throw RuntimeError(errnum::kDeviceFault, Where() + " is not a file, a device or a FIFO");
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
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
      for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM})
        sigaction(s, &dfl, nullptr);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(p[0]);
    fd_ = p[1];
    child_ = pid;
  }

  // Closes the destination; for a command, waits for it and gives its exit
  // status (128 + signal when a signal ended it). A command that has not
  // finished within the wait is left running (to be reaped later) and its
  // job is a device fault: the operator gets the printer prompt, not a
  // program that reads no key.
  int Disconnect() {
    ::close(fd_);
    fd_ = -1;
    if (child_ <= 0) return 0;
    const pid_t child = child_;
    child_ = -1;
    const auto deadline = std::chrono::steady_clock::now() + wait_;
    int status = 0;
    for (;;) {
      const pid_t r = ::waitpid(child, &status, WNOHANG);
      if (r == child) break;
      if (r < 0 && errno != EINTR) return 0;
      if (std::chrono::steady_clock::now() >= deadline) {
        leftRunning_->push_back(child);
        throw RuntimeError(errnum::kDeviceFault, Where() + " did not finish");
      }
      struct timespec pause {
        0, 10 * 1000 * 1000
      };
      ::nanosleep(&pause, nullptr);
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
  }

  std::chrono::milliseconds wait_;
  std::shared_ptr<std::vector<pid_t>> leftRunning_;
  bool piped_ = false;
  bool heldLineEnd_ = false;  // the line end after a form feed, not yet sent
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
  // A name that is a link is written through: the file it leads to is the
  // one replaced.
  std::string target = name;
  struct stat st {};
  if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* resolved = ::realpath(name.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  }
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) NotRegular(name);
  const size_t slash = target.rfind('/');
  std::string temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) +
                     "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) Fail(name, "cannot be created", errno);
  // An export written again keeps the mode its owner gave it.
  if (exists) ::fchmod(fd, st.st_mode & 07777);
  return std::make_unique<ReplacingSink>(name, target, temp, fd);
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
  FdAppendFile(std::string name, int fd, std::chrono::milliseconds lockWait)
      : name_(std::move(name)), fd_(fd), lockWait_(lockWait) {}
  ~FdAppendFile() override { ::close(fd_); }

  bool Lock() override { return LockWithin(fd_, lockWait_); }

  uint64_t Size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(name_, "cannot be written", errno);
    return static_cast<uint64_t>(st.st_size);
  }

  size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) override {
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
  std::chrono::milliseconds lockWait_;
};

}  // namespace

std::unique_ptr<AppendFile> PosixEnv::OpenAppend(const std::string& name) {
  // Read as well, for the save to look at the file's last line; a file we
  // may only write is appended to without that look.
  int fd;
  try {
    fd = OpenRegular(name, O_RDWR | O_APPEND | O_CREAT, "cannot be opened");
  } catch (const RuntimeError& e) {
    if (e.number() != errnum::kPermissionDenied) throw;
    fd = OpenRegular(name, O_WRONLY | O_APPEND | O_CREAT, "cannot be opened");
  }
  return std::make_unique<FdAppendFile>(name, fd, lockWait);
}

std::unique_ptr<ByteSink> PosixEnv::OpenPrinter() {
  // Print commands left running by an earlier job, reaped once they are
  // done, without waiting.
  std::erase_if(*leftRunning_, [](pid_t pid) {
    const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
  const char* setting = std::getenv("EST1040_PRINTER");
  return std::make_unique<PrinterSink>(setting ? setting : "", printWait, leftRunning_);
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

OutputStream& PosixEnv::Err() {
  static FdOutput err(2);
  return err;
}

}  // namespace est
