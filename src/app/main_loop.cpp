#include "app/main_loop.h"

#include "editor/edit_field.h"
#include "estimate/estimate.h"
#include "estimate/refresh_amounts.h"
#include "names/clients_file.h"
#include "names/names.h"
#include "record/field_edit.h"
#include "screens/main_screen.h"
#include "screens/schedule_a_page.h"
#include "screens/title_farewell.h"
#include "textout/colour_scheme.h"

namespace est {

namespace {

namespace act = edit_action;

constexpr int16_t kWrapPoint = field::kLastMainField + 1;  // 41

}  // namespace

App::App(Console& console, Env& env) : console_(console), env_(env), s_(console.Screen()) {
  // A printer step that fails is decided at the step itself: skipped, so
  // that printing goes on, or the whole job dropped for a restart.
  onPrinterFault_ = [this](const RuntimeError& e) {
    switch (RecoverFromError(e, Origin::kPrinterStep)) {
      case Recovery::kSkip:
        return;
      case Recovery::kEnd:
        throw ProgramEnd{};
      default:
        throw RestartRequest{};
    }
  };
  // A print job keeps the screen up (a resize repainted) and reads the
  // keys while it runs, however slow its printer.
  env_.SetWaitHook([this] { WhilePrinting(); });
}

App::~App() { env_.SetWaitHook(nullptr); }

int App::Run() {
  try {
    StartUp();
    for (;;) {
      try {
        RestartPoint();
        ShowFieldsPassedEmpty();
        MainLoop();
        return 0;
      } catch (const RestartRequest&) {
        // The routine in progress was dropped; the form is rebuilt from the
        // record, which stays as it is.
      }
    }
  } catch (const ProgramEnd&) {
    return 1;
  } catch (const RuntimeError& e) {
    RecoverFromError(e, Origin::kUnguarded);
    return 1;
  }
}

Recovery App::RecoverFromError(const RuntimeError& e, Origin origin) {
  if (origin == Origin::kUnguarded) {
    ShowErrorCode(console_, e, false, SupportNumber(env_));
    return Recovery::kEnd;
  }
  // A job past its time is over: told as an error, not offered again.
  if (origin == Origin::kPrinterStep && e.number() == errnum::kDeviceFault && !e.endsJob())
    return AskPrinterOffline(console_);
  if (e.number() == errnum::kIllegalFunctionCall) {
    RecoverFromIllegalCall();
    return Recovery::kAbandon;
  }
  // A file or printer step of a command: the client being keyed lives only
  // in memory, so the operator is told what failed and gets the form back.
  if (origin == Origin::kPrinterStep || origin == Origin::kCommand) {
    ShowErrorCode(console_, e, true, SupportNumber(env_));
    return Recovery::kRestart;
  }
  ShowErrorCode(console_, e, false, SupportNumber(env_));
  return Recovery::kEnd;
}

void App::RecoverFromIllegalCall() {
  // The routine that failed may have been on page 1 (the Schedule A page or
  // the names menu); the form is rebuilt on page 0, where the main loop
  // goes on. currentPage stays as it was.
  const int16_t field = loop_.currentField;
  s_.SetPage(0);
  UseColour(s_, Colour::kPlain);
  s_.Clear();
  DrawMainScreen(s_);
  for (int k = 1; k <= field::kLastMainField; ++k) RefreshAmounts(s_, rec_, k);
  loop_.currentField = field;
}

template <class F>
bool App::Abandonable(F&& routine) {
  try {
    routine();
    return false;
  } catch (const RuntimeError& e) {
    if (RecoverFromError(e, Origin::kSubroutine) == Recovery::kAbandon) return true;
    throw ProgramEnd{};
  }
}

template <class F>
void App::Command(F&& routine) {
  try {
    routine();
  } catch (const RuntimeError& e) {
    switch (RecoverFromError(e, Origin::kCommand)) {
      case Recovery::kAbandon:
        return;
      case Recovery::kRestart:
        throw RestartRequest{};
      default:
        throw ProgramEnd{};
    }
  }
}

void App::StartUp() {
  loop_.currentPage = 1;
  InitialiseRecord(rec_);
  if (opened_) {
    rec_ = *opened_;
    showPassedEmpty_ = true;
  }
  s_.Clear();
  ShowTitleScreen(console_);
}

void App::RestartPoint() {
  s_.SetPage(0);
  UseColour(s_, Colour::kPlain);
  s_.Clear();
  DrawMainScreen(s_);
  for (loop_.currentField = 1; loop_.currentField <= field::kLastMainField; ++loop_.currentField)
    Refresh(loop_.currentField);
  Estimate();
  ShowStatusWord();
  for (int k = field::TotalDependents; k <= field::CareDependents; ++k) ShowCounter(k, true);
}

void App::ShowFieldsPassedEmpty() {
  // An identity field passed without a text keeps it empty, and the field
  // as the editor drew it on the way, its bare template, stays on the form
  // of a client keyed in order until the form is drawn again. An opened
  // client is such a form, once: a restart draws the form afresh.
  if (!showPassedEmpty_) return;
  showPassedEmpty_ = false;
  for (int k = field::ClientName; k <= field::ClientSsn; ++k) {
    const FieldSpec& entry = FormField(k);
    if (rec_.fieldText[k].empty())
      s_.WriteAt(entry.row, entry.col, StartingWork(entry.tmpl, "", ""));
  }
}

void App::MainLoop() {
  for (;;) {
    loop_.currentField = 0;
    UseColour(s_, Colour::kFieldEditing);
    After next;
    do {
      next = Pass();
    } while (next == After::kNextPass);
    if (next == After::kEnd) return;
  }
}

App::After App::Pass() {
  Refresh(loop_.currentField);
  ++loop_.currentField;
  const int k = loop_.currentField;
  // Positions that are not edited keep the previous action code, so a
  // movement key carries on over them in its own direction.
  if (IsEditedMainField(k)) {
    const FieldSpec& entry = FormField(k);
    const std::string before = rec_.fieldText[k];
    const bool abandoned = Abandonable([&] {
      EditField(console_, rec_, {loop_.currentPage, loop_.currentField}, loop_.rawText,
                rec_.fieldText[k], entry.tmpl, entry.kind, entry.options, 0,
                static_cast<int16_t>(entry.row), static_cast<int16_t>(entry.col), loop_.action);
    });
    // An edit that was cut short leaves the field as it was.
    if (abandoned) rec_.fieldText[k] = before;
  }
  RememberAfterEdit(rec_, k);
  Refresh(k);
  loop_.rawText.clear();
  if (loop_.currentPage == 2) {
    // The Schedule A page was left by the error recovery: its commands are
    // out of reach until the page is opened and closed again.
    if (loop_.action == act::kF7 || loop_.action == act::kF8)
      loop_.action = act::kTab;
    else if (loop_.action == act::kF6)
      loop_.action = act::kF10;
  }
  After next = Dispatch();
  if (loop_.currentField == kWrapPoint) loop_.currentField = 0;
  return next;
}

App::After App::Dispatch() {
  switch (loop_.action) {
    case act::kEnter:
    case act::kTab:
      break;
    case act::kUp:
      loop_.currentField -= 2;
      if (loop_.currentField == -1) loop_.currentField = field::kLastMainField;
      Estimate();
      break;
    case act::kEsc:
      return ExitPrompt();
    case act::kF5:
      OpenScheduleA();
      Stay();
      break;
    case act::kF7:
      PrintEstimate();
      Stay();
      break;
    case act::kF8:
      Export();
      Stay();
      break;
    case act::kF6:
      EraseField(rec_, loop_.currentField);
      Estimate();
      Stay();
      break;
    case act::kF10:
      Stay();
      SaveName();
      break;
    case act::kF1:
      Stay();
      if (CycleFilingStatus(rec_)) Estimate();
      ShowStatusWord();
      break;
    case act::kF2:
    case act::kF3:
    case act::kF4: {
      Stay();
      const int k = field::TotalDependents + (loop_.action - act::kF2);
      StepCounter(rec_, k);
      Estimate();
      ShowCounter(k, false);
      break;
    }
    case act::kF9:
      ResetRecord(rec_);
      for (loop_.currentField = 1; loop_.currentField <= field::kLastMainField;
           ++loop_.currentField)
        Refresh(loop_.currentField);
      Estimate();
      for (int k = field::kFirstScheduleA; k <= field::TotalAllowable; ++k) rec_.allowable[k] = 0;
      Abandonable([&] { ComputeScheduleA(rec_); });
      break;
    default:
      break;
  }
  return After::kNextPass;
}

App::After App::ExitPrompt() {
  Refresh(loop_.currentField);
  UseColour(s_, Colour::kPlain);
  for (;;) {
    DrawContinueExitPrompt(console_);
    const char answer = PromptAnswer(console_.ReadKey());
    if (answer == 'C') {
      ClearContinueExitPrompt(s_);
      return After::kLoopStart;
    }
    if (answer == 'X') {
      UseColour(s_, Colour::kFarewell);
      s_.Clear();
      ShowFarewell(s_);
      return After::kEnd;
    }
    ShowInvalidChoice(console_);
    if (answer == 'S' || answer == 'E' || answer == 'Q') {
      // Ends at once: no farewell, the screen left as it is.
      console_.ReadKey();
      return After::kEnd;
    }
  }
}

void App::Refresh(int field) {
  Abandonable([&] { RefreshAmounts(s_, rec_, field); });
}

void App::Estimate() {
  Abandonable([&] { ComputeAndShowEstimate(s_, rec_); });
}

void App::ShowStatusWord() {
  s_.Locate(8, 71);
  UseColour(s_, Colour::kFilingStatus);
  s_.Write(rec_.statusText);
  UseColour(s_, Colour::kPlain);
}

void App::ShowCounter(int k, bool lineEnd) {
  s_.Locate(9 + (k - field::TotalDependents), 74);
  UseColour(s_, Colour::kValue);
  if (lineEnd)
    s_.WriteLine(PlainNumber(rec_.fieldValue[k]));
  else
    s_.Write(PlainNumber(rec_.fieldValue[k]));
  UseColour(s_, Colour::kPlain);
}

void App::OpenScheduleA() {
  s_.SetPage(1);
  loop_.currentPage = 2;
  Abandonable([&] { ComputeScheduleA(rec_); });
  const bool abandoned = Abandonable(
      [&] { ScheduleAPage(console_, rec_, loop_.rawText, loop_.action, loop_.scheduleLine); });
  // A page left by the error recovery keeps currentPage 2, which the main
  // loop then reads.
  if (!abandoned) loop_.currentPage = 1;
}

void App::PrintEstimate() {
  Command([&] { PrintEstimateReport(env_, rec_, onPrinterFault_); });
}

void App::Export() {
  Command([&] { ExportMenu(console_, env_, onPrinterFault_); });
}

void App::WhilePrinting() {
  console_.ShowNow();
  // A key typed while a job prints was never meant for the form that comes
  // back after it.
  while (const std::optional<Key> k = console_.PollKey()) {
    if (*k != Key::Char(keys::kEsc)) {
      console_.Tone();
      continue;
    }
    if (AskStopPrinting(console_) == Recovery::kRestart) throw RestartRequest{};
  }
}

void App::SaveName() {
  Command([&] { SaveClient(env_, rec_, ++saves_); });
}

}  // namespace est
