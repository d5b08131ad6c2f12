// Faults put into any Env, for tests: the in-memory Env of a scripted run or
// the POSIX Env of a run on real files. Each call not struck by a fault goes
// through to the Env wrapped.
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/env.h"

namespace est {

// What FaultEnv::KillAtWrite throws.
struct ProgramKilled {};

class FaultEnv : public Env {
 public:
  explicit FaultEnv(Env& base) : base_(base) {}

  // Opening `name` (OpenRead, OpenWrite, OpenAppend) fails with error
  // `number`.
  void FailOpen(const std::string& name, int number) { openFaults_[name] = number; }
  // Writes to `name` fail with `number` (61 for a full disk). An append's
  // write lands the first half of its bytes before it fails, as a disk that
  // fills part way through does.
  void FailWrites(const std::string& name, int number) { writeFaults_[name] = number; }
  // The lock of `name`, opened for appending, is not had: another program
  // holds it.
  void FailLock(const std::string& name) { lockFaults_.insert(name); }
  // The program ends at the write of `name`, before any of it lands, as
  // SIGKILL or a power cut would end it: ProgramKilled is thrown, which no
  // step of the program catches.
  void KillAtWrite(const std::string& name) { killFaults_.insert(name); }
  bool KilledAt(const std::string& name) const { return killFaults_.count(name) != 0; }
  // Cutting `name` back after a failed save fails (a file system that
  // refuses the truncate).
  void FailTruncate(const std::string& name) { truncateFaults_.insert(name); }
  // Reading `name` fails with `number` once its first `after` bytes are read
  // (57 for a device that fails part way).
  void FailReads(const std::string& name, size_t after, int number) {
    readFaults_[name] = {after, number};
  }
  // Decides for each printer write, counted from 1 over the whole run,
  // whether it fails: the error number, or 0 to let it through.
  std::function<int(int write)> printerFault;
  int printerWrites() const { return printerWrites_; }
  // A read of any input at byte `at` or after fails with EIO.
  void FailInputAt(size_t at) { inputFailsAt_ = at; }
  // Standard output takes `room` bytes in all, then is full (ENOSPC).
  void FillOutput(size_t room) { out_.room = room; }

  // --- Env ---
  using Env::OpenInput;
  using Env::OpenRead;
  std::unique_ptr<LineSource> OpenRead(const std::string& name, FileOrigin* origin) override;
  std::unique_ptr<ByteSink> OpenWrite(const std::string& name) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& name) override;
  std::unique_ptr<SignalHold> HoldEndingSignals() override { return base_.HoldEndingSignals(); }
  std::unique_ptr<ByteSink> OpenPrinter() override;
  void SetWaitHook(std::function<void()> hook) override { base_.SetWaitHook(std::move(hook)); }
  DateTime Now() override { return base_.Now(); }
  long ProcessId() override { return base_.ProcessId(); }
  std::string CopyId() override { return base_.CopyId(); }
  unsigned Cores() override { return base_.Cores(); }
  std::optional<std::string> Variable(const std::string& name) override {
    return base_.Variable(name);
  }
  std::unique_ptr<InputStream> OpenInput(const std::string& name, int& err,
                                         FileOrigin* origin) override;
  OutputStream& Out() override { return out_; }
  OutputStream& Err() override { return base_.Err(); }
  bool OutIsTerminal() override { return base_.OutIsTerminal(); }
  bool InIsTerminal() override { return base_.InIsTerminal(); }
  void Notice(std::string_view line) override { base_.Notice(line); }

  // Used by the sinks: throws the write fault set on `name`, if any; counts
  // a printer write and throws when `printerFault` fails it.
  void CheckWrite(const std::string& name) const;
  void CheckPrinterWrite();
  bool LockFails(const std::string& name) const { return lockFaults_.count(name) != 0; }
  bool TruncateFails(const std::string& name) const { return truncateFaults_.count(name) != 0; }

 private:
  void CheckOpen(const std::string& name) const;

  struct Bounded : OutputStream {
    explicit Bounded(OutputStream& to) : base(to) {}
    int Write(std::string_view bytes) override;
    OutputStream& base;
    size_t room = size_t(-1);
    size_t written = 0;
  };

  Env& base_;
  Bounded out_{base_.Out()};
  size_t inputFailsAt_ = size_t(-1);
  std::map<std::string, int> openFaults_;
  std::map<std::string, int> writeFaults_;
  std::set<std::string> lockFaults_;
  std::set<std::string> truncateFaults_;
  std::set<std::string> killFaults_;
  std::map<std::string, std::pair<size_t, int>> readFaults_;
  int printerWrites_ = 0;
};

}  // namespace est
