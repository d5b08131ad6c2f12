// Descriptors for the command-line tools: reads and writes that go on after
// an interruption or a short count and wait (poll) on a descriptor that was
// left non-blocking, so that "no bytes yet" is never taken for the end.
#include "app/cli_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/runtime_error.h"

namespace est {

namespace {

void WaitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

class FdInput : public CliInput {
 public:
  FdInput(int fd, bool owned) : fd_(fd), owned_(owned) {}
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

 private:
  int fd_;
  bool owned_;
};

class FdOutput : public CliOutput {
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

class SystemCliStreams : public CliStreams {
 public:
  std::unique_ptr<CliInput> OpenInput(const std::string& name, int& err) override {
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
  CliOutput& Out() override { return out_; }
  CliOutput& Err() override { return err_; }

 private:
  FdOutput out_{1};
  FdOutput err_{2};
};

// Lines of a tool's input, cut by the one line reader (bounded memory
// whatever the input); a read error names the input.
class InputLineSource : public LineSource {
 public:
  InputLineSource(std::unique_ptr<CliInput> input, std::string name)
      : input_(std::move(input)), name_(std::move(name)) {}

 protected:
  size_t Fill(char* to, size_t room) override {
    int err = 0;
    const size_t n = input_->Read(to, room, err);
    if (err != 0)
      throw RuntimeError(errnum::kDeviceIoError, name_ + ": read error: " + Reason(err));
    return n;
  }

 private:
  std::unique_ptr<CliInput> input_;
  std::string name_;
};

// The length of the UTF-8 character at `p` that a terminal shows as itself,
// or 0 for a byte that is not one.
size_t ShownCharacter(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  if (c >= 0x20 && c < 0x7f) return 1;
  size_t n;
  unsigned cp;
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
    cp = c & 0x1fu;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    cp = c & 0x0fu;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    cp = c & 0x07u;
  } else {
    return 0;
  }
  if (left < n) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xc0u) != 0x80u) return 0;
    cp = cp << 6 | (p[k] & 0x3fu);
  }
  static constexpr unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  if (cp <= 0x9f) return 0;  // the C1 controls
  return n;
}

}  // namespace

CliStreams& SystemStreams() {
  static SystemCliStreams streams;
  return streams;
}

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<unsigned>(CPU_COUNT(&set));
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    if (p[i] == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    if (const size_t n = ShownCharacter(p + i, text.size() - i)) {
      out.append(text.substr(i, n));
      i += n;
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
    ++i;
  }
  return out;
}

void Say(CliStreams& io, std::string_view message) {
  io.Err().Write(std::string(kProgramName) + ": " + Printable(message) + "\n");
}

std::string Reason(int err) { return std::strerror(err); }

int WriteHelp(CliStreams& io, std::string_view text) {
  if (const int err = io.Out().Write(text)) {
    Say(io, "standard output: " + Reason(err));
    return 1;
  }
  return 0;
}

int UsageError(CliStreams& io, std::string_view tool, std::string_view why,
               std::string_view usage) {
  const std::string command =
      std::string(kProgramName) + (tool.empty() ? "" : " ") + std::string(tool);
  Say(io, tool.empty() ? std::string(why) : std::string(tool) + ": " + std::string(why));
  io.Err().Write(std::string(usage) + "Try '" + command + " --help' for more information.\n");
  return 2;
}

std::unique_ptr<LineSource> InputLines(std::unique_ptr<CliInput> input, std::string name) {
  return std::make_unique<InputLineSource>(std::move(input), std::move(name));
}

}  // namespace est
