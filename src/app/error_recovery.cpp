#include "app/error_recovery.h"

#include <string>

#include "platform/config_files.h"
#include "platform/plain_text.h"
#include "textout/colour_scheme.h"
#include "textout/textout.h"

#ifndef EST_SUPPORT_PHONE
#define EST_SUPPORT_PHONE "1-800-555-0142"
#endif

namespace est {

namespace {
constexpr std::string_view kSixteenBlanks = "                ";
constexpr std::string_view kContact = " Contact Tenmarck Customer Service ";
// The first row holds "Error Code : ", a number of up to two digits in the
// plain number form (" 53 "), the contact words and the telephone number.
constexpr size_t kSupportWidth = TextScreen::kCols - 13 - 4 - kContact.size();
// A description longer than this would run down the screen.
constexpr size_t kDetailWidth = 3 * TextScreen::kCols - 1;
}  // namespace

void DrawContinueExitPrompt(Console& p) {
  TextScreen& s = p.Screen();
  s.Locate(22, 10);
  UseColour(s, Colour::kPrompt);
  s.Write(" ");
  UseColour(s, Colour::kPromptKey);
  s.Write("C");
  UseColour(s, Colour::kPrompt);
  s.WriteLine("ontinue  or   ");
  p.Bell();
  s.Locate(23, 10);
  s.Write("  E");
  UseColour(s, Colour::kPromptKey);
  s.Write("X");
  UseColour(s, Colour::kPrompt);
  s.Write("it          ");
  UseColour(s, Colour::kPlain);
}

void ClearContinueExitPrompt(TextScreen& s) {
  UseColour(s, Colour::kPlain);
  s.Locate(22, 10);
  s.Write(kSixteenBlanks);
  s.Locate(23, 10);
  s.Write(kSixteenBlanks);
}

void ShowInvalidChoice(Console& p) {
  TextScreen& s = p.Screen();
  s.Locate(22, 10);
  UseColour(s, Colour::kInvalidChoice);
  s.Write(" Invalid choice ");
  s.Locate(23, 10);
  s.Write(kSixteenBlanks);
  p.Pause(1);
}

char PromptAnswer(Key k) {
  if (k.extended) return '\0';
  const char c = static_cast<char>(k.code);
  return FoldCase(c);
}

// Reads one key only: X restarts and C skips. Any other key also skips, after the invalid-choice
// notice, rather than asking again.
Recovery AskPrinterOffline(Console& p) {
  TextScreen& s = p.Screen();
  p.Bell();
  s.Locate(22, 10);
  UseColour(s, Colour::kPrompt);
  s.WriteLine(" Printer Offline");
  p.Pause(2);
  DrawContinueExitPrompt(p);
  const char answer = PromptAnswer(p.ReadKey());
  if (answer == 'C') {
    ClearContinueExitPrompt(s);
    return Recovery::kSkip;
  }
  if (answer == 'X') {
    ClearContinueExitPrompt(s);
    return Recovery::kRestart;
  }
  ShowInvalidChoice(p);
  return Recovery::kSkip;
}

std::string SupportNumber(Env& env) {
  std::string number = ReadSetting(env, "EST1040_SUPPORT", "support", EST_SUPPORT_PHONE);
  // Only characters that the screen shows as themselves.
  std::erase_if(number, [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
  if (number.size() > kSupportWidth) number.resize(kSupportWidth);
  return number;
}

void ShowErrorCode(Console& p, const RuntimeError& e, bool withDetail, std::string_view support) {
  TextScreen& s = p.Screen();
  UseColour(s, Colour::kErrorScreen);
  s.Clear();
  s.WriteLine("Error Code : " + PlainNumber(e.number()) + std::string(kContact) +
              std::string(support));
  if (withDetail) s.WriteLine(e.detail().substr(0, kDetailWidth));
  p.Pause(10);
  // The key that cut the wait short only dismisses the message; left queued,
  // it would be typed into the form that comes back (or run as a command).
  p.PollKey();
}

}  // namespace est
