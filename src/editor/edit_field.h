// The field editor: one masked, fixed-width, overtype line editor through
// which every field of the main form and of the Schedule A page is typed.
// It writes only the two texts it is given and reports the ending key.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "record/client_record.h"
#include "record/field_edit.h"

namespace est {

// The codes by which EditField reports the key that ended an edit.
namespace edit_action {
inline constexpr int16_t kNoTemplate = -1;
inline constexpr int16_t kEnter = 0;  // Enter, Down, or auto-exit
inline constexpr int16_t kTab = 1;
inline constexpr int16_t kUp = 2;  // Up or Shift-Tab
inline constexpr int16_t kEsc = 3;
inline constexpr int16_t kF5 = 4;
inline constexpr int16_t kF7 = 5;
inline constexpr int16_t kF8 = 6;
inline constexpr int16_t kF6 = 7;
inline constexpr int16_t kF10 = 8;
inline constexpr int16_t kF1 = 11;
inline constexpr int16_t kF2 = 12;
inline constexpr int16_t kF3 = 13;
inline constexpr int16_t kF4 = 14;
inline constexpr int16_t kF9 = 19;
}  // namespace edit_action

// Where an edit takes place, which picks its starting text: the page open
// (1 main form, 2 Schedule A page) and the main loop's field.
struct EditPlace {
  int16_t currentPage = 1;
  int16_t currentField = 0;
};

// Edits one field at (row, column), both from 1, in the colours in effect at
// the call, reading keys from the platform until a terminating key.
//
// tmpl: a blank takes a character; "_" is shown as a blank and takes none;
// anything else is shown as it is. kind picks the permitted characters
// ("", "L", "N", "N2", "N3", "LN"/"NL", or the set itself); options holds any
// of U, L, 0, T (applied in that order at the end). The starting text is
// rawText if not empty, else, on the main form (place.currentPage 1), the
// remembered text of place.currentField. On return text is the edited field,
// rawText its characters at the template's blank positions, and action the
// code of the ending key (-1 at once for an empty template, nothing drawn).
void EditField(Console& p, const ClientRecord& rec, EditPlace place, std::string& rawText,
               std::string& text, std::string_view tmpl, std::string_view kind,
               std::string_view options, int16_t autoExit, int16_t row, int16_t column,
               int16_t& action);

}  // namespace est
