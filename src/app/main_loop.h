// The interactive program: start-up, the restart point, the main field loop
// with its command keys, and the exit prompt. App owns the one client record
// and the loop state for the whole run.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/error_recovery.h"
#include "platform/console.h"
#include "platform/env.h"
#include "record/client_record.h"
#include "textout/textout.h"

namespace est {

// The main loop's state, which it lends to the field editor and the
// Schedule A page.
struct LoopState {
  int16_t currentField = 0;  // 0..41 (-1 for a moment on Up)
  int16_t currentPage = 1;   // 1 main form, 2 Schedule A page
  int16_t action = 0;        // last EditAction code, kept between passes
  int16_t scheduleLine = 0;  // the Schedule A page's line index i
  std::string rawText;       // the editor's first argument; emptied each pass
};

class App {
 public:
  App(Console& console, Env& env);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Start-up through the title screen, the main form and the main loop, until
  // the operator leaves through the exit prompt (0) or a failure that no
  // command step raised ends the program (1). Returns the exit status.
  int Run();
  // Starts with `client` on the form in place of a new client: the title
  // screen first as always, then the form at field 1. Call before Run.
  void Open(const ClientRecord& client) { opened_ = client; }

  const ClientRecord& record() const { return rec_; }
  const LoopState& loop() const { return loop_; }

 private:
  enum class After { kNextPass, kLoopStart, kEnd };
  // Where a failure was met, which decides what can be done about it.
  enum class Origin {
    kPrinterStep,  // one line of a print job
    kCommand,      // a file or printer step of F7, F8 or F10
    kSubroutine,   // a routine that the main loop calls
    kUnguarded,    // anywhere else, the recovery itself included
  };
  // Unwinds to Run when a failure ends the program.
  struct ProgramEnd {};

  // The one recovery policy; shows what the operator is to see.
  Recovery RecoverFromError(const RuntimeError& e, Origin origin);
  // The main form rebuilt on page 0 from the record, the loop state kept.
  void RecoverFromIllegalCall();
  // Runs a subroutine of the main loop; true when it was abandoned.
  template <class F>
  bool Abandonable(F&& routine);
  // Runs F7, F8 or F10.
  template <class F>
  void Command(F&& routine);

  void StartUp();
  void RestartPoint();
  void ShowFieldsPassedEmpty();
  // Runs the main loop from its first step; returns when the program ends.
  void MainLoop();
  After Pass();
  After Dispatch();
  After ExitPrompt();

  void Refresh(int field);
  void Estimate();
  void Stay() { --loop_.currentField; }
  void ShowStatusWord();
  void ShowCounter(int k, bool lineEnd);

  void OpenScheduleA();
  void PrintEstimate();
  void Export();
  void SaveName();
  // Called through every print job: keeps the screen up and takes the keys
  // typed meanwhile (Esc asks whether to go on; the rest sound the tone).
  void WhilePrinting();

  Console& console_;
  Env& env_;
  TextScreen& s_;
  ClientRecord rec_;
  std::optional<ClientRecord> opened_;
  bool showPassedEmpty_ = false;
  LoopState loop_;
  unsigned saves_ = 0;  // F10s of this run, counted into each row's CaseId
  OutputChannel::StepFaultHandler onPrinterFault_;
};

}  // namespace est
