// The test Env: files held in memory, print jobs captured, and a date and
// time that the test sets. Faults come from FaultEnv wrapped around it.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "platform/env.h"

namespace est {

class MemoryEnv : public Env {
 public:
  // --- files ---
  std::map<std::string, std::string>& files() { return files_; }
  bool HasFile(const std::string& name) const { return files_.count(name) != 0; }

  // --- printer ---
  // Every byte the printer took, all jobs in order.
  const std::string& printed() const { return printed_; }
  int printerJobs() const { return jobs_; }
  // When set, print jobs go to the sink this makes (a real printer, say)
  // instead of being captured.
  std::function<std::unique_ptr<ByteSink>()> openPrinter;

  // --- clock ---
  void SetDate(Date d) { now_.date = d; }
  // The time of day that Now gives with the date (09:30:00 unless set).
  void SetTime(int hour, int minute, int second) {
    now_.hour = hour;
    now_.minute = minute;
    now_.second = second;
  }

  // --- Env ---
  std::unique_ptr<LineSource> OpenRead(const std::string& name) override;
  std::unique_ptr<ByteSink> OpenWrite(const std::string& name) override;
  void AppendRecord(const std::string& name, std::string_view bytes,
                    const AppendRules& rules = {}) override;
  std::unique_ptr<ByteSink> OpenPrinter() override;
  DateTime Now() override { return now_; }

 private:
  std::map<std::string, std::string> files_;
  std::string printed_;
  int jobs_ = 0;
  DateTime now_{{1994, 2, 14}, 9, 30, 0};
};

}  // namespace est
