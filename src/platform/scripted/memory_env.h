// The test Env: files held in memory, print jobs captured, standard input,
// output and error as strings, and a date and time that the test sets.
// Faults come from FaultEnv wrapped around it.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/env.h"

namespace est {

class MemoryEnv : public Env {
 public:
  // --- files ---
  std::map<std::string, std::string>& files() { return files_; }
  bool HasFile(const std::string& name) const { return files_.count(name) != 0; }
  // Another program holds the lock on `name` (until ReleaseLock): a save's
  // lock of it is not had.
  void HoldLock(const std::string& name) { locked_.insert(name); }
  void ReleaseLock(const std::string& name) { locked_.erase(name); }
  // Another program puts a new file under `name` (the former one renamed
  // away, or replaced): a file opened before no longer is the one there.
  void ReplaceFile(const std::string& name, std::string bytes) {
    files_[name] = std::move(bytes);
    ++generation_[name];
  }
  // Called with the name each time a lock is had: a test's other program
  // acts while the save holds it.
  std::function<void(const std::string&)> afterLock;
  // Files another user placed in a shared folder, with that user's login:
  // what OpenRead and OpenInput report as their origin.
  std::map<std::string, std::string> plantedBy;

  // --- printer ---
  // Every byte the printer took, all jobs in order.
  const std::string& printed() const { return printed_; }
  int printerJobs() const { return jobs_; }
  // When set, print jobs go to the sink this makes (a real printer, say)
  // instead of being captured.
  std::function<std::unique_ptr<ByteSink>()> openPrinter;
  // The hook the program set for its print jobs, for a test that hands it
  // on to the printer it puts behind openPrinter.
  void SetWaitHook(std::function<void()> hook) override { waitHook = std::move(hook); }
  std::function<void()> waitHook;

  // --- standard streams ---
  // What "-" reads, and what standard output and error took.
  std::string& input() { return input_; }
  std::string& output() { return output_.text; }
  std::string& errors() { return errors_.text; }
  // The most bytes one read of an input brings (a pipe's short reads).
  void SetReadChunk(size_t bytes) { chunk_ = bytes; }
  // Read from every input, in all.
  size_t bytesRead() const { return bytesRead_; }
  // Whether the inputs can be read at any offset, as files can (they are
  // unless set; a pipe cannot).
  void SetPositioned(bool positioned) { positioned_ = positioned; }

  // --- clock ---
  void SetDate(Date d) { now_.date = d; }
  // The time of day that Now gives with the date (09:30:00 unless set).
  void SetTime(int hour, int minute, int second) {
    now_.hour = hour;
    now_.minute = minute;
    now_.second = second;
  }

  // --- Env ---
  using Env::OpenInput;
  using Env::OpenRead;
  std::unique_ptr<LineSource> OpenRead(const std::string& name, FileOrigin* origin) override;
  std::unique_ptr<ByteSink> OpenWrite(const std::string& name) override;
  std::unique_ptr<AppendFile> OpenAppend(const std::string& name) override;
  std::unique_ptr<ByteSink> OpenPrinter() override;
  DateTime Now() override { return now_; }
  long ProcessId() override { return processId; }
  long processId = 4711;
  std::string CopyId() override { return copyId.empty() ? std::to_string(processId) : copyId; }
  // What CopyId() reports; the process number alone while empty.
  std::string copyId;
  unsigned Cores() override { return cores; }
  // What Cores() reports.
  unsigned cores = 2;
  // The environment the program sees: nothing is set unless a test sets it.
  std::map<std::string, std::string> variables;
  std::optional<std::string> Variable(const std::string& name) override {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }
  // A file by its name, "-" the input.
  std::unique_ptr<InputStream> OpenInput(const std::string& name, int& err,
                                         FileOrigin* origin) override;
  OutputStream& Out() override { return output_; }
  OutputStream& Err() override { return errors_; }
  bool OutIsTerminal() override { return outIsTerminal; }
  bool InIsTerminal() override { return inIsTerminal; }
  bool outIsTerminal = false;
  bool inIsTerminal = false;

 private:
  struct Captured : OutputStream {
    int Write(std::string_view bytes) override {
      text.append(bytes);
      return 0;
    }
    std::string text;
  };
  friend class HeldInput;
  friend class HeldAppendFile;

  std::map<std::string, std::string> files_;
  std::set<std::string> locked_;           // by another program or an open AppendFile
  std::map<std::string, int> generation_;  // bumped by ReplaceFile
  std::string printed_;
  int jobs_ = 0;
  DateTime now_{{1994, 2, 14}, 9, 30, 0};
  std::string input_;
  Captured output_;
  Captured errors_;
  size_t chunk_ = size_t(-1);
  std::atomic<size_t> bytesRead_ = 0;  // positioned reads come from several threads
  bool positioned_ = true;
};

}  // namespace est
