// Real files, the printer setting and the system clock, without curses: the
// Env of a real run, for the interactive program and the command-line tools.
// Failures are thrown as RuntimeError with the error table's number (errno
// mapped by ErrorNumberOf).
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/env.h"

namespace est {

class PosixEnv : public Env {
 public:
  using Env::OpenInput;
  using Env::OpenRead;
  std::unique_ptr<LineSource> OpenRead(const std::string& name, FileOrigin* origin) override;
  std::unique_ptr<ByteSink> OpenWrite(const std::string& name) override;     // mode 0600
  std::unique_ptr<AppendFile> OpenAppend(const std::string& name) override;  // mode 0600
  std::unique_ptr<SignalHold> HoldEndingSignals() override;
  // How long a lock of a file opened for appending waits for another copy of
  // the program to finish its save (then the save is error 70).
  std::chrono::milliseconds lockWait{5000};
  // EST1040_PRINTER: unset, append to "printer.txt"; a path, that file or
  // device; "|command", the job piped to the command through the shell.
  std::unique_ptr<ByteSink> OpenPrinter() override;
  // How long the end of a job waits for its print command to finish (then
  // error 25, the command left running and reaped at a later job).
  // The same bound holds for each write: a printer that takes nothing for
  // that long is off line (error 25).
  std::chrono::milliseconds printWait{30000};
  // The most a whole print job may take, from its start to the end of its
  // print command (the operator's time at a prompt not counted): a printer
  // still busy then ends the job with error 25, the client kept.
  static constexpr std::chrono::milliseconds kPrintJobBound{5 * 60 * 1000};
  std::chrono::milliseconds printJobBound = kPrintJobBound;
  // The hook is called at least ten times a second through every print
  // job; what it throws ends the job.
  void SetWaitHook(std::function<void()> hook) override { whileWaiting_ = std::move(hook); }
  DateTime Now() override;
  long ProcessId() override;
  unsigned Cores() override;
  std::optional<std::string> Variable(const std::string& name) override;
  std::string CopyId() override;
  std::unique_ptr<InputStream> OpenInput(const std::string& name, int& err,
                                         FileOrigin* origin) override;
  // Descriptors 1 and 2.
  OutputStream& Out() override;
  OutputStream& Err() override;
  bool OutIsTerminal() override;
  bool InIsTerminal() override;
  // Each line once a run; while `holdNotices` is set (the terminal is the
  // full-screen program's), kept until ReleaseNotices.
  void Notice(std::string_view line) override;
  bool holdNotices = false;
  void ReleaseNotices();

 private:
  std::shared_ptr<std::vector<pid_t>> leftRunning_ = std::make_shared<std::vector<pid_t>>();
  std::function<void()> whileWaiting_;
  std::string copyId_;
  std::set<std::string> told_;
  std::vector<std::string> held_;
};

}  // namespace est
