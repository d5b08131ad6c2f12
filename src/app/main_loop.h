// The interactive program: start-up, the restart point, the main field loop
// with its command keys, and the exit prompt. App owns the one client record
// and the loop state for the whole run.
#pragma once

#include "platform/platform.h"
#include "record/client_record.h"
#include "textout/textout.h"

namespace est {

class App {
 public:
  explicit App(Platform& p);

  // Start-up through the title screen, the main form and the main loop, until
  // the operator leaves through the exit prompt.
  void Run();

  const ClientRecord& record() const { return rec_; }
  const LoopState& loop() const { return loop_; }

 private:
  enum class After { kNextPass, kLoopStart, kEnd };

  void StartUp();
  void RestartPoint();
  // Runs the main loop from its first step; returns when the program ends.
  void MainLoop();
  After Pass();
  After Dispatch();
  After ExitPrompt();
  void DrawContinueExitPrompt();

  void Refresh(int field);
  void Estimate();
  void Stay() { --loop_.currentField; }
  void ShowStatusWord();
  void ShowCounter(int k, bool lineEnd);

  void OpenScheduleA();
  void PrintEstimate();
  void Export();
  void SaveName();

  Platform& p_;
  TextScreen& s_;
  ClientRecord rec_;
  LoopState loop_;
  OutputChannel::StepFaultHandler onPrinterFault_;
};

}  // namespace est
