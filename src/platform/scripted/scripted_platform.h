// The test backend: keys from a list (optionally at given virtual times), a
// virtual clock so a pause costs no real time, files held in memory, printer
// jobs captured, and faults that a test injects into files and the printer.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace est {

// Thrown by ReadKey when the script has no key left: the way a test run ends.
struct ScriptExhausted {};

class ScriptedPlatform : public Platform {
 public:
  // --- keys ---
  void PushKey(Key key, double at = 0.0);
  void PushKeys(std::initializer_list<Key> keys);
  // Each byte becomes an ordinary key.
  void Type(std::string_view chars);
  size_t pendingKeys() const { return keys_.size(); }
  // Called at every ReadKey before the key is taken (the editor is waiting).
  std::function<void(ScriptedPlatform&)> onReadKey;

  // --- clock and speaker ---
  double now() const { return now_; }
  int bells() const { return bells_; }
  int tones() const { return tones_; }
  void SetDate(Date d) { date_ = d; }
  // The time of day that Now gives with the date (09:30:00 unless set).
  void SetTime(int hour, int minute, int second) { time_ = {date_, hour, minute, second}; }

  // --- files ---
  std::map<std::string, std::string>& files() { return files_; }
  bool HasFile(const std::string& name) const { return files_.count(name) != 0; }
  // Opening `name` (to read, write or append) fails with error `number`.
  void FailOpen(const std::string& name, int number) { openFaults_[name] = number; }
  // Writes to `name` fail with `number` (61 for a full disk).
  void FailWrites(const std::string& name, int number) { writeFaults_[name] = number; }
  // Reading `name` fails with `number` once its first `after` bytes are read
  // (57 for a device that fails part way).
  void FailReads(const std::string& name, size_t after, int number) {
    readFaults_[name] = {after, number};
  }

  // --- printer ---
  // Every byte the printer took, all jobs in order.
  const std::string& printed() const { return printed_; }
  int printerJobs() const { return jobs_; }
  // Decides for each printer write, counted from 1 over the whole run,
  // whether it fails: the error number, or 0 to let it through.
  std::function<int(int write)> printerFault;
  int printerWrites() const { return printerWrites_; }
  // When set, print jobs go to the sink this makes (a real printer, say)
  // instead of being captured.
  std::function<std::unique_ptr<ByteSink>()> openPrinter;

  // --- Platform ---
  TextScreen& Screen() override { return screen_; }
  Key ReadKey() override;
  std::optional<Key> PollKey() override;
  void Bell() override { ++bells_; }
  void Tone() override { ++tones_; }
  void Pause(int seconds) override;
  Date Today() override { return date_; }
  DateTime Now() override { return {date_, time_.hour, time_.minute, time_.second}; }
  std::unique_ptr<LineSource> OpenRead(const std::string& name) override;
  std::unique_ptr<ByteSink> OpenWrite(const std::string& name) override;
  void AppendRecord(const std::string& name, std::string_view bytes,
                    std::string_view firstLine = {}) override;
  std::unique_ptr<ByteSink> OpenPrinter() override;

  // Used by the sinks.
  void PrinterWrite(std::string_view bytes);
  void FileWrite(const std::string& name, std::string_view bytes);

 private:
  struct Timed {
    Key key;
    double at;
  };
  void CheckOpen(const std::string& name) const;

  TextScreen screen_;
  std::deque<Timed> keys_;
  double now_ = 0.0;
  int bells_ = 0;
  int tones_ = 0;
  Date date_{1994, 2, 14};
  DateTime time_{{}, 9, 30, 0};  // its date is not used
  std::map<std::string, std::string> files_;
  std::map<std::string, int> openFaults_;
  std::map<std::string, int> writeFaults_;
  std::map<std::string, std::pair<size_t, int>> readFaults_;
  std::string printed_;
  int jobs_ = 0;
  int printerWrites_ = 0;
};

}  // namespace est
