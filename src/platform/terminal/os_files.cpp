// Real files, the printer and the date. Every failure becomes a RuntimeError
// with the number the operator is shown, and a detail naming what failed.
#include "platform/terminal/os_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/runtime_error.h"

namespace est {

int ErrorNumberOf(int err) {
  switch (err) {
    case ENOENT:
      return errnum::kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return errnum::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return errnum::kDiskFull;
    case EIO:
      return errnum::kDeviceIoError;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return errnum::kBadFileName;
    case ENOTDIR:
    case ELOOP:
      return errnum::kPathNotFound;
    case EISDIR:
    case EBUSY:
    case EEXIST:
      return errnum::kPathFileAccess;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return errnum::kDiskNotReady;
    case ETIMEDOUT:
      return errnum::kDeviceTimeout;
    case EBADF:
    case EMFILE:
    case ENFILE:
      return errnum::kBadFileNameOrNumber;
    default:
      return errnum::kDeviceIoError;
  }
}

namespace {

// "custom.msg not found", "taxnames.dat cannot be written: disk full".
std::string Describe(const std::string& name, const char* what, int err) {
  if (err == ENOENT) return name + " not found";
  std::string reason;
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      reason = "disk full";
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      reason = "permission denied";
      break;
    default:
      reason = std::strerror(err);
  }
  return name + " " + what + ": " + reason;
}

[[noreturn]] void Fail(const std::string& name, const char* what, int err) {
  throw RuntimeError(ErrorNumberOf(err), Describe(name, what, err));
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

constexpr std::string_view kLineEndBytes = "\r\n";

int OpenOrFail(const std::string& name, int flags, const char* what) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(name, what, errno);
  return fd;
}

// A file handed out line by line, each line where it lies in what is held,
// so that memory does not grow with the file. A regular file is mapped a
// window at a time (no copy into a buffer of our own); a pipe or a device
// is read into a block. When no line end is left in what is held, the
// window moves on to start at the page of the unread tail, or the tail is
// moved to the front of the block and more read after it. Only a line
// longer than the whole block is ever copied.
class FileLines : public LineSource {
 public:
  // `mapSize`: the size of a regular file to map, or 0 to read in blocks.
  FileLines(std::string name, int fd, size_t mapSize, size_t window)
      : name_(std::move(name)), fd_(fd), window_(window), fileSize_(mapSize) {
    if (fileSize_ == 0) {
      block_.reset(new char[kBlock]);
      data_ = block_.get();
    }
  }
  ~FileLines() override {
    Unmap();
    ::close(fd_);
  }

  bool ReadLine(std::string& line) override {
    std::string_view view;
    if (!ReadLineView(line, view)) return false;
    if (view.data() == line.data())
      line.resize(view.size());  // assembled in `line`: drop a CR cut off the view
    else
      line.assign(view);
    return true;
  }

  bool ReadLineView(std::string& scratch, std::string_view& line) override {
    scratch.clear();     // holds only a line longer than the block
    size_t scanned = 0;  // bytes after pos_ known to hold no line end
    for (;;) {
      const size_t from = pos_ + scanned;
      const void* lf = from < len_ ? std::memchr(data_ + from, '\n', len_ - from) : nullptr;
      if (lf != nullptr) {
        const size_t end = static_cast<size_t>(static_cast<const char*>(lf) - data_);
        std::string_view text(data_ + pos_, end - pos_);
        pos_ = end + 1;
        if (!scratch.empty()) {
          scratch.append(text);
          text = scratch;
        }
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        line = text;
        return true;
      }
      scanned = len_ - pos_;
      if (!More(scratch, scanned)) {
        // The end of the file: a last line without its line end.
        if (pos_ == len_ && scratch.empty()) return false;
        std::string_view text(data_ + pos_, len_ - pos_);
        pos_ = len_;
        if (!scratch.empty()) {
          scratch.append(text);
          text = scratch;
        }
        // A lone CR ends the last line as CR LF would.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        line = text;
        return true;
      }
    }
  }

  bool AtEnd() override {
    if (pos_ < len_) return false;
    size_t scanned = 0;
    std::string unused;
    return !More(unused, scanned);
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 18;

  // Holds more after the unread tail (which may move; `scanned` of it are
  // known to hold no line end); false at the end of the file.
  bool More(std::string& scratch, size_t& scanned) {
    if (block_ == nullptr) return MoveWindow();
    if (pos_ == 0 && len_ == kBlock) {
      scratch.append(data_, len_);
      len_ = 0;
      scanned = 0;
    } else if (pos_ > 0) {
      std::memmove(block_.get(), data_ + pos_, len_ - pos_);
      len_ -= pos_;
      pos_ = 0;
    }
    return Fill();
  }

  // Reads more after what is held (from the front of the block); false at
  // the end of the file.
  bool Fill() {
    if (eof_) return false;
    ssize_t n;
    do {
      n = ::read(fd_, block_.get() + len_, kBlock - len_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) Fail(name_, "cannot be read", errno);
    if (n == 0) eof_ = true;
    len_ += static_cast<size_t>(n);
    return n > 0;
  }

  // Maps the next window, from the page of the unread tail; a window is
  // at least the tail and one more window long, so that a long line is
  // never cut. Pages already passed are unmapped, which keeps the memory
  // in use to about one window.
  bool MoveWindow() {
    const size_t tail = static_cast<size_t>(mapOffset_) + pos_;  // in the file
    const size_t have = static_cast<size_t>(mapOffset_) + len_;
    if (have >= fileSize_) return false;
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t start = tail / page * page;
    const size_t length = std::min(fileSize_ - start, (have - start) + window_);
    void* m = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd_, static_cast<off_t>(start));
    if (m == MAP_FAILED) Fail(name_, "cannot be read", errno);
    ::madvise(m, length, MADV_SEQUENTIAL);
    Unmap();
    map_ = m;
    mapLength_ = length;
    mapOffset_ = static_cast<off_t>(start);
    data_ = static_cast<const char*>(m);
    pos_ = tail - start;
    len_ = length;
    return true;
  }

  void Unmap() {
    if (map_ != nullptr) ::munmap(map_, mapLength_);
    map_ = nullptr;
  }

  std::string name_;
  int fd_;
  size_t window_;
  size_t fileSize_;
  std::unique_ptr<char[]> block_;  // when not mapped
  void* map_ = nullptr;
  size_t mapLength_ = 0;
  off_t mapOffset_ = 0;         // of the window in the file
  const char* data_ = nullptr;  // what is held: the block or the window
  size_t pos_ = 0;              // the first byte not handed out
  size_t len_ = 0;              // the bytes held
  bool eof_ = false;
};

// A file or standard output, written in large blocks: one write(2) per full
// block, and bytes that would not fit in an empty block written directly.
// Close reports a write the block held back; callers close every sink they
// open.
class BufferedSink : public ByteSink {
 public:
  BufferedSink(std::string name, int fd, bool owned, size_t block)
      : name_(std::move(name)), fd_(fd), owned_(owned), block_(block), buf_(new char[block]) {}
  ~BufferedSink() override {
    try {
      Close();
    } catch (const RuntimeError&) {
    }
  }

  void Write(std::string_view bytes) override {
    if (fd_ < 0) throw RuntimeError(errnum::kBadFileNameOrNumber, name_ + " is closed");
    if (bytes.size() > block_ - used_) {
      Flush();
      if (bytes.size() >= block_) {
        if (!WriteAll(fd_, bytes)) Fail(name_, "cannot be written", errno);
        return;
      }
    }
    std::memcpy(buf_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    try {
      Flush();
    } catch (...) {
      fd_ = -1;
      if (owned_) ::close(fd);
      throw;
    }
    fd_ = -1;
    if (owned_ && ::close(fd) != 0 && errno != EINTR) Fail(name_, "cannot be written", errno);
  }

 private:
  void Flush() {
    if (used_ == 0) return;
    bool ok = WriteAll(fd_, std::string_view(buf_.get(), used_));
    int err = errno;
    used_ = 0;
    if (!ok) Fail(name_, "cannot be written", err);
  }

  std::string name_;
  int fd_;
  bool owned_;
  size_t block_;
  std::unique_ptr<char[]> buf_;
  size_t used_ = 0;
};

// Standard output written by a second thread, a block at a time: the
// export goes on making the next block while the last one is written, so
// the time of the writes is mostly hidden behind the work. The bytes are
// copied in, so the caller's buffer is free again at once. A write that
// fails is raised at the next Write or at Close; the blocks after it are
// not written. A buffer given whole (Give) is written without a copy.
class BackgroundSink : public ByteSink {
 public:
  BackgroundSink(std::string name, int fd, size_t block)
      : name_(std::move(name)), fd_(fd), block_(block) {
    writer_ = std::thread([this] { Run(); });
  }
  ~BackgroundSink() override {
    try {
      Close();
    } catch (const RuntimeError&) {
    }
  }

  void Write(std::string_view bytes) override {
    if (closed_) throw RuntimeError(errnum::kBadFileNameOrNumber, name_ + " is closed");
    RaiseFailure();
    if (filling_.capacity() < block_) filling_.reserve(block_);
    while (!bytes.empty()) {
      const size_t take = std::min(bytes.size(), block_ - filling_.size());
      filling_.append(bytes.data(), take);
      bytes.remove_prefix(take);
      if (filling_.size() == block_) HandOver();
    }
  }

  // The bytes are written as they are, without a copy; the buffer given
  // back is the one written before.
  std::string Give(std::string bytes) override {
    if (closed_) throw RuntimeError(errnum::kBadFileNameOrNumber, name_ + " is closed");
    RaiseFailure();
    if (bytes.empty()) return bytes;
    if (!filling_.empty()) HandOver();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    std::swap(bytes, writing_);
    pending_ = true;
    lock.unlock();
    changed_.notify_all();
    return bytes;
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    if (!filling_.empty()) HandOver();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    writer_.join();
    RaiseFailure();
  }

 private:
  // Gives the filled block to the writer once it has finished the last.
  void HandOver() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    std::swap(filling_, writing_);
    pending_ = true;
    lock.unlock();
    changed_.notify_all();
    filling_.clear();
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_ || done_; });
      if (!pending_) return;
      const bool skip = error_ != 0;
      lock.unlock();
      int err = 0;
      if (!skip && !WriteAll(fd_, writing_)) err = errno;
      lock.lock();
      if (err != 0) error_ = err;
      pending_ = false;
      changed_.notify_all();
    }
  }

  void RaiseFailure() {
    int err;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      err = error_;
    }
    if (err != 0) Fail(name_, "cannot be written", err);
  }

  std::string name_;
  int fd_;
  size_t block_;
  bool closed_ = false;
  std::string filling_;  // the main thread's
  std::string writing_;  // the writer's while pending_
  std::mutex mutex_;
  std::condition_variable changed_;
  bool pending_ = false;
  bool done_ = false;
  int error_ = 0;
  std::thread writer_;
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
  explicit PrinterSink(std::string setting) {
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
    if (fd_ < 0) Connect();
    IgnoreSigpipe quiet;
    if (WriteAll(fd_, bytes)) return;
    int err = errno;
    Disconnect();
    int number = errnum::kDeviceFault;
    if (err == ENOSPC) number = errnum::kOutOfPaper;
    if (err == EIO) number = errnum::kDeviceIoError;
    throw RuntimeError(number, Where() + " did not take the line: " + std::strerror(err));
  }

  void Close() override {
    if (fd_ < 0) return;
    int status = Disconnect();
    if (piped_ && status != 0)
      throw RuntimeError(errnum::kDeviceFault,
                         Where() + " failed (exit status " + std::to_string(status) + ")");
  }

 private:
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
  // status (128 + signal when a signal ended it).
  int Disconnect() {
    ::close(fd_);
    fd_ = -1;
    if (child_ <= 0) return 0;
    int status = 0;
    pid_t r;
    do {
      r = ::waitpid(child_, &status, 0);
    } while (r < 0 && errno == EINTR);
    child_ = -1;
    if (r < 0) return 0;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
  }

  bool piped_ = false;
  std::string path_;
  std::string command_;
  int fd_ = -1;
  pid_t child_ = -1;
};

}  // namespace

std::unique_ptr<LineSource> OsFiles::OpenRead(const std::string& name, size_t window) {
  int fd = OpenOrFail(name, O_RDONLY, "cannot be opened");
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail(name, "cannot be opened", EISDIR);
  }
  const size_t mapSize =
      S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  return std::make_unique<FileLines>(name, fd, mapSize, window);
}

std::unique_ptr<ByteSink> OsFiles::OpenWrite(const std::string& name) {
  int fd = OpenOrFail(name, O_WRONLY | O_CREAT | O_TRUNC, "cannot be created");
  return std::make_unique<BufferedSink>(name, fd, true, size_t{1} << 16);
}

namespace {

// An exclusive lock on the whole file, taken with a bounded wait: another
// copy of the program that saves at the same moment holds it for one write.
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

}  // namespace

void OsFiles::AppendRecord(const std::string& name, std::string_view bytes,
                           std::string_view firstLine) {
  // Read as well, for the last byte; a file we may only write is appended to
  // without that look.
  int fd = ::open(name.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) fd = OpenOrFail(name, O_WRONLY | O_APPEND | O_CREAT, "cannot be opened");
  // The size check, the write and any cut-back are one step as other copies
  // see them: a cut-back never takes away a record another copy appended.
  if (!LockWithin(fd, lockWait)) {
    ::close(fd);
    throw RuntimeError(errnum::kPermissionDenied, name + " is locked by another program");
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    Fail(name, "cannot be written", err);
  }
  const off_t former = st.st_size;
  // A file that does not end with a line end (a copy ended between a short
  // write and its cut-back) gets one first, so that the record starts its
  // own line; the broken line before it stays a line that is not a record.
  std::string_view lead;
  char last = '\n';
  if (former > 0 && ::pread(fd, &last, 1, former - 1) == 1 && last != '\n')
    lead = last == '\r' ? std::string_view("\n") : kLineEndBytes;
  if (former == 0) lead = firstLine;
  std::string withLead;
  if (!lead.empty()) {
    withLead.reserve(lead.size() + bytes.size());
    withLead.append(lead).append(bytes);
    bytes = withLead;
  }
  // One write: a record is never torn by a second write nor interleaved with
  // another program's append. Anything short of the whole record is undone.
  int err = 0;
  ssize_t n;
  do {
    n = ::write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0)
    err = errno;
  else if (static_cast<size_t>(n) != bytes.size())
    err = ENOSPC;
  else if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
    err = errno;
  if (err != 0) {
    if (::ftruncate(fd, former) == 0) ::fsync(fd);
    ::close(fd);  // releases the lock
    Fail(name, "cannot be written", err);
  }
  // Flushed to disk already: a failing close loses nothing.
  ::close(fd);
}

std::unique_ptr<ByteSink> OsFiles::OpenPrinter() {
  const char* setting = std::getenv("EST1040_PRINTER");
  return std::make_unique<PrinterSink>(setting ? setting : "");
}

Date OsFiles::Today() { return Now().date; }

DateTime OsFiles::Now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return DateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min,
                  tm.tm_sec};
}

// Standard output takes the long exports of the command-line tools: a large
// block keeps the number of writes, and their cost, small.
std::unique_ptr<ByteSink> StdoutSink() {
  constexpr size_t kBlock = size_t{1} << 18;
  try {
    return std::make_unique<BackgroundSink>("standard output", 1, kBlock);
  } catch (const std::system_error&) {
    // No second thread to be had: the writes are made in line instead.
    return std::make_unique<BufferedSink>("standard output", 1, false, kBlock);
  }
}

}  // namespace est
