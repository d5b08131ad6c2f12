// The colour scheme: every colour a screen uses, named by what it is for,
// with its foreground and background in one table. Screens name a role and
// never a pair of colour numbers, so a look is changed here and only here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/text_screen.h"

namespace est {

enum class Colour : uint8_t {
  kPlain,              // labels, rules, frames; what a routine leaves in effect
  kFieldEditing,       // the field being edited, and the colour set for the next one
  kValue,              // a field shown after it is left: texts, amounts, flags, counts
  kFilingStatus,       // the filing-status word
  kKeyMark,            // F1 to F4 beside the values they change
  kKeyBar,             // the two key-bar rows
  kEstimateBanner,     // " This is an ESTIMATE only! " over the identity box
  kResult,             // total earned income and the figures of the result box
  kRefund,             // the refund
  kStandardDeduction,  // the deduction note when the standard deduction is used
  kItemizedDeduction,  // ... and when the itemized one is
  kWithholdingRate,    // the withholding rate
  kNoCaution,          // "--------" where no caution mark is due
  kCaution,            // "CAUTION!"
  kWarning,            // "WARNING!", blinking
  kPrompt,             // the red Continue/Exit prompt and the printer notice
  kPromptKey,          // the prompt's highlighted C and X
  kInvalidChoice,      // " Invalid choice " over the prompt
  kScheduleAReminder,  // the Schedule A page's reminder line
  kScheduleATotal,     // the Schedule A totals
  kScheduleAReturn,    // " Press <F5> to return to main screen "
  kNamesWriting,       // the names menu's red block while an export is written
  kTitlePrompt,        // "< Press any key to continue >"
  kFarewell,           // the farewell screen
  kErrorScreen,        // the screen that shows an error code
};

struct ColourPair {
  Colour role;
  int fg;  // 0..15, plus 16 to blink
  int bg;  // 0..7
};

// PC text palette: 0 black, 1 blue, 2 green, 4 red, 6 brown, 7 light grey,
// 12 light red, 14 yellow, 15 bright white; 28 is blinking light red.
inline constexpr ColourPair kColourScheme[] = {
    {Colour::kPlain, 7, 0},
    {Colour::kFieldEditing, 0, 7},
    {Colour::kValue, 15, 0},
    {Colour::kFilingStatus, 14, 0},
    {Colour::kKeyMark, 2, 0},
    {Colour::kKeyBar, 15, 1},
    {Colour::kEstimateBanner, 0, 6},
    {Colour::kResult, 4, 0},
    {Colour::kRefund, 12, 0},
    {Colour::kStandardDeduction, 0, 7},
    {Colour::kItemizedDeduction, 0, 2},
    {Colour::kWithholdingRate, 7, 0},
    {Colour::kNoCaution, 7, 0},
    {Colour::kCaution, 14, 0},
    {Colour::kWarning, 28, 0},
    {Colour::kPrompt, 0, 4},
    {Colour::kPromptKey, 15, 4},
    {Colour::kInvalidChoice, 0, 7},
    {Colour::kScheduleAReminder, 6, 0},
    {Colour::kScheduleATotal, 4, 0},
    {Colour::kScheduleAReturn, 0, 2},
    {Colour::kNamesWriting, 0, 4},
    {Colour::kTitlePrompt, 0, 7},
    {Colour::kFarewell, 15, 0},
    {Colour::kErrorScreen, 7, 0},
};

// The table is indexed by role: each row sits at its role's place.
constexpr bool SchemeInRoleOrder() {
  for (size_t i = 0; i < std::size(kColourScheme); ++i)
    if (static_cast<size_t>(kColourScheme[i].role) != i) return false;
  return true;
}
static_assert(SchemeInRoleOrder());
static_assert(std::size(kColourScheme) == static_cast<size_t>(Colour::kErrorScreen) + 1);

// Makes the role's colours the current ones.
inline void UseColour(TextScreen& s, Colour role) {
  const ColourPair& pair = kColourScheme[static_cast<size_t>(role)];
  s.SetColor(pair.fg, pair.bg);
}

}  // namespace est
