// Real files, the printer setting and the system date, without curses: shared
// by the terminal backend and the command-line tools. Failures are thrown as
// RuntimeError with the error table's number (errno mapped by ErrorNumberOf).
#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/platform.h"

namespace est {

// The run-time error number for an errno value of a file operation.
int ErrorNumberOf(int err);

class OsFiles {
 public:
  std::unique_ptr<LineSource> OpenRead(const std::string& name);
  std::unique_ptr<ByteSink> OpenWrite(const std::string& name);  // mode 0600
  void AppendRecord(const std::string& name, std::string_view bytes,
                    std::string_view firstLine = {});
  // How long a save waits for another copy of the program to finish its own
  // (then error 70).
  std::chrono::milliseconds lockWait{5000};
  // EST1040_PRINTER: unset, append to "printer.txt"; a path, that file or
  // device; "|command", the job piped to the command through the shell.
  std::unique_ptr<ByteSink> OpenPrinter();
  // How long the end of a job waits for its print command to finish (then
  // error 25, the command left running and reaped at a later job).
  std::chrono::milliseconds printWait{30000};
  Date Today();
  DateTime Now();

 private:
  std::shared_ptr<std::vector<pid_t>> leftRunning_ = std::make_shared<std::vector<pid_t>>();
};

// Standard output as a sink, for the command-line tools.
std::unique_ptr<ByteSink> StdoutSink();

}  // namespace est
