// A pseudo-terminal line whose output is held, as a serial printer holds it
// with XOFF when it runs out of paper: for tests of a printer that stops
// taking data.
#pragma once
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace est {

class HeldTerminalLine {
 public:
  HeldTerminalLine() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    path_ = ::ptsname(master_);
    line_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    if (line_ >= 0 && ::tcflow(line_, TCOOFF) != 0) path_.clear();
  }
  ~HeldTerminalLine() {
    if (line_ >= 0) ::close(line_);
    if (master_ >= 0) ::close(master_);
  }
  HeldTerminalLine(const HeldTerminalLine&) = delete;
  HeldTerminalLine& operator=(const HeldTerminalLine&) = delete;

  // Empty when no line could be had and held.
  const std::string& path() const { return path_; }
  // XON: the line takes data again.
  bool Release() { return ::tcflow(line_, TCOON) == 0; }
  // The other end, where what the line took comes out.
  int master() const { return master_; }

 private:
  int master_ = -1;
  int line_ = -1;
  std::string path_;
};

}  // namespace est
