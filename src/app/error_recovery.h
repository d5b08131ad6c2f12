// What the operator sees when a step fails: the printer off-line notice with
// its Continue/Exit prompt, and the error code with the support number. The
// policy that picks among them is App::RecoverFromError.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/env.h"
#include "platform/runtime_error.h"

namespace est {

// How a failure is dealt with.
enum class Recovery {
  kSkip,     // the failed step is dropped; its routine goes on
  kRestart,  // the main form is rebuilt from the record, editing at field 1
  kAbandon,  // the subroutine in progress is dropped; its caller goes on
  kEnd,      // the program ends
};

// The two-line Continue/Exit prompt at row 22, column 10, with its bell;
// leaves 7 on 0. Shared by the exit prompt and the printer notice.
void DrawContinueExitPrompt(Console& p);
// 16 blanks in 7 on 0 over both prompt lines.
void ClearContinueExitPrompt(TextScreen& s);
// " Invalid choice " over the prompt, in 0 on 7, for a second.
void ShowInvalidChoice(Console& p);
// An ordinary key upper-cased; an extended key is no answer ('\0').
char PromptAnswer(Key k);

// The printer is off line: the notice, then the prompt. "C" and any other
// key skip the failed line (the next one meets the printer again); "X"
// restarts at the main form.
Recovery AskPrinterOffline(Console& p);

// Esc while a job prints: the Continue/Exit prompt. "C" goes on with the job
// (kSkip), "X" gives it up for the main form (kRestart); another key is an
// invalid choice and the prompt asks again.
Recovery AskStopPrinting(Console& p);

// The support telephone number: EST1040_SUPPORT, else "support=" in the
// settings file (platform/config_files.h), else the build's number; cut to
// what the first row of the error screen has room for.
std::string SupportNumber(Env& env);

// The cleared screen with "Error Code : " and the number, the support
// telephone number and, when given, a second line saying what failed; then
// a 10-second pause that a key ends (that key is dropped).
void ShowErrorCode(Console& p, const RuntimeError& e, bool withDetail, std::string_view support);

}  // namespace est
