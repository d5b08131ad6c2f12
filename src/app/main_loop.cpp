#include "app/main_loop.h"

#include "editor/edit_field.h"
#include "estimate/estimate.h"
#include "estimate/refresh_amounts.h"
#include "names/names.h"
#include "screens/main_screen.h"
#include "screens/schedule_a_page.h"
#include "screens/title_farewell.h"

namespace est {

namespace {

namespace act = edit_action;

constexpr int16_t kWrapPoint = field::kLastMainField + 1;  // 41
constexpr std::string_view kSixteenBlanks = "                ";

// The exit prompt's answer: an ordinary key upper-cased; an extended key
// matches no answer.
char Answer(Key k) {
  if (k.extended) return '\0';
  char c = static_cast<char>(k.code);
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

App::App(Platform& p) : p_(p), s_(p.Screen()) {
  onPrinterFault_ = [](const RuntimeError& e) { throw e; };
}

void App::Run() {
  StartUp();
  for (;;) {
    try {
      RestartPoint();
      MainLoop();
      return;
    } catch (const RestartRequest&) {
      // The routine in progress was dropped; the form is rebuilt from the
      // record, which stays as it is.
    }
  }
}

void App::StartUp() {
  loop_.currentPage = 1;
  InitialiseRecord(rec_);
  s_.Clear();
  ShowTitleScreen(p_);
}

void App::RestartPoint() {
  s_.SetPage(0);
  s_.SetColor(7, 0);
  s_.Clear();
  DrawMainScreen(s_);
  for (loop_.currentField = 1; loop_.currentField <= field::kLastMainField; ++loop_.currentField)
    Refresh(loop_.currentField);
  Estimate();
  s_.Locate(8, 71);
  s_.SetColor(14, 0);
  s_.Write(rec_.statusText);
  s_.SetColor(7, 0);
  for (int k = field::TotalDependents; k <= field::CareDependents; ++k) ShowCounter(k, true);
}

void App::MainLoop() {
  for (;;) {
    loop_.currentField = 0;
    s_.SetColor(0, 7);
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
    const FieldSpec& spec = Spec(k);
    EditField(p_, rec_, loop_, loop_.rawText, rec_.fieldText[k], spec.tmpl, spec.kind,
              spec.options, 0, static_cast<int16_t>(spec.row), static_cast<int16_t>(spec.col),
              loop_.action);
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
      ComputeScheduleA(rec_);
      break;
    default:
      break;
  }
  return After::kNextPass;
}

void App::DrawContinueExitPrompt() {
  s_.Locate(22, 10);
  s_.SetColor(0, 4);
  s_.Write(" ");
  s_.SetColor(15, 4);
  s_.Write("C");
  s_.SetColor(0, 4);
  s_.WriteLine("ontinue  or   ");
  p_.Bell();
  s_.Locate(23, 10);
  s_.Write("  E");
  s_.SetColor(15, 4);
  s_.Write("X");
  s_.SetColor(0, 4);
  s_.Write("it          ");
  s_.SetColor(7, 0);
}

App::After App::ExitPrompt() {
  Refresh(loop_.currentField);
  s_.SetColor(7, 0);
  for (;;) {
    DrawContinueExitPrompt();
    const char answer = Answer(p_.ReadKey());
    if (answer == 'C') {
      s_.Locate(22, 10);
      s_.Write(kSixteenBlanks);
      s_.Locate(23, 10);
      s_.Write(kSixteenBlanks);
      return After::kLoopStart;
    }
    if (answer == 'X') {
      s_.SetColor(15, 0);
      s_.Clear();
      ShowFarewell(s_);
      return After::kEnd;
    }
    s_.Locate(22, 10);
    s_.SetColor(0, 7);
    s_.Write(" Invalid choice ");
    s_.Locate(23, 10);
    s_.Write(kSixteenBlanks);
    p_.Pause(1);
    if (answer == 'S' || answer == 'E' || answer == 'Q') {
      // Ends at once: no farewell, the screen left as it is.
      p_.ReadKey();
      return After::kEnd;
    }
  }
}

void App::Refresh(int field) { RefreshAmounts(s_, rec_, field); }

void App::Estimate() { ComputeAndShowEstimate(s_, rec_); }

void App::ShowStatusWord() {
  s_.Locate(8, 71);
  s_.SetColor(14, 0);
  s_.Write(rec_.statusText);
  s_.SetColor(7, 0);
}

void App::ShowCounter(int k, bool lineEnd) {
  s_.Locate(9 + (k - field::TotalDependents), 74);
  s_.SetColor(15, 0);
  if (lineEnd)
    s_.WriteLine(PlainNumber(rec_.fieldValue[k]));
  else
    s_.Write(PlainNumber(rec_.fieldValue[k]));
  s_.SetColor(7, 0);
}

void App::OpenScheduleA() {
  s_.SetPage(1);
  loop_.currentPage = 2;
  ComputeScheduleA(rec_);
  ScheduleAPage(p_, rec_, loop_);
}

void App::PrintEstimate() { PrintEstimateReport(p_, rec_, onPrinterFault_); }

void App::Export() { ExportMenu(p_, onPrinterFault_); }

void App::SaveName() { SaveNameRecord(p_, rec_); }

}  // namespace est
