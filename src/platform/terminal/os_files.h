// Real files, the printer setting and the system date, without curses: shared
// by the terminal backend and the command-line tools. Failures are thrown as
// RuntimeError with the error table's number (errno mapped by ErrorNumberOf).
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace est {

// The run-time error number for an errno value of a file operation.
int ErrorNumberOf(int err);

class OsFiles {
 public:
  // A regular file is read through a mapped window of `window` bytes that
  // moves along it; a pipe or a device is read in blocks.
  static constexpr size_t kReadWindow = size_t{1} << 22;
  std::unique_ptr<LineSource> OpenRead(const std::string& name, size_t window = kReadWindow);
  std::unique_ptr<ByteSink> OpenWrite(const std::string& name);  // mode 0600
  void AppendRecord(const std::string& name, std::string_view bytes,
                    std::string_view firstLine = {});
  // How long a save waits for another copy of the program to finish its own
  // (then error 70).
  std::chrono::milliseconds lockWait{5000};
  // EST1040_PRINTER: unset, append to "printer.txt"; a path, that file or
  // device; "|command", the job piped to the command through the shell.
  std::unique_ptr<ByteSink> OpenPrinter();
  Date Today();
  DateTime Now();
};

// Standard output as a sink, for the command-line tools.
std::unique_ptr<ByteSink> StdoutSink();

}  // namespace est
