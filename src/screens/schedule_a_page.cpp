#include "screens/schedule_a_page.h"

#include <string>

#include "editor/edit_field.h"
#include "estimate/estimate.h"
#include "screens/field_labels.h"
#include "textout/colour_scheme.h"
#include "textout/textout.h"

namespace est {

namespace {

constexpr std::string_view kAmountPicture = "###,###.##";
constexpr int kClaimedColumn = 34;
constexpr int kAllowableColumn = 50;
constexpr int kTotalsRow = 15;
// Every line's edit area opens blank: on this page the editor offers no
// remembered text.
constexpr EditPlace kOnThisPage{.currentPage = 2};

constexpr int RowOf(int line) { return line + 2; }
constexpr bool IsLine(int i) { return i >= 1 && i <= 11; }

void WriteAmount(TextScreen& s, int row, int col, int32_t amount) {
  s.WriteAt(row, col, PictureFormat(kAmountPicture, {amount}));
}

void WriteLabel(TextScreen& s, int line) {
  // Columns 5 to 25, blanks after the label.
  s.WriteAt(RowOf(line), 5, LabelLeft(field::kFirstScheduleA - 1 + line, 21));
  // The typed whole dollars stand in front of the cents.
  s.WriteAt(RowOf(line), 41, ".00");
}

void WriteLineAmounts(TextScreen& s, const ClientRecord& rec, int line) {
  const int k = field::kFirstScheduleA - 1 + line;
  WriteAmount(s, RowOf(line), kClaimedColumn, rec.fieldValue[k]);
  WriteAmount(s, RowOf(line), kAllowableColumn, rec.allowable[k]);
}

void WriteTotals(TextScreen& s, const ClientRecord& rec) {
  UseColour(s, Colour::kScheduleATotal);
  WriteAmount(s, kTotalsRow, kClaimedColumn, rec.fieldValue[field::TotalAllowable]);
  WriteAmount(s, kTotalsRow, kAllowableColumn, rec.allowable[field::TotalAllowable]);
}

}  // namespace

void DrawScheduleAScreen(TextScreen& s, const ClientRecord& rec) {
  UseColour(s, Colour::kScheduleAReminder);
  // 76 characters ending in column 80, written without a line end so that
  // the page does not scroll.
  s.WriteAt(24, 5, "Reminder! This is an ESTIMATE only! Other factors will affect actual Refund.");
  UseColour(s, Colour::kPlain);
  s.WriteAt(2, 30, "       Claimed       Allowable");
  for (int line = 1; line <= 8; ++line) WriteLabel(s, line);
  const std::string rule(56, '-');
  s.WriteAt(14, 5, rule);
  s.WriteAt(kTotalsRow, 5, "TOTAL ALLOWABLE DEDUCTIONS ");
  s.WriteAt(16, 5, rule);
  for (int line = 9; line <= 11; ++line) WriteLabel(s, line);
  for (int line = 1; line <= 11; ++line) WriteLineAmounts(s, rec, line);
  WriteTotals(s, rec);
  UseColour(s, Colour::kScheduleAReturn);
  s.WriteAt(20, 15, " Press <F5> to return to main screen ");
  UseColour(s, Colour::kPlain);
}

void ShowScheduleAItem(TextScreen& s, ClientRecord& rec, int i) {
  UseColour(s, Colour::kValue);
  TakeScheduleALine(rec, i);
  if (IsLine(i)) WriteLineAmounts(s, rec, i);
  WriteTotals(s, rec);
  UseColour(s, Colour::kFieldEditing);
}

void ScheduleAPage(Console& p, ClientRecord& rec, std::string& rawText, int16_t& action,
                   int16_t& line) {
  TextScreen& s = p.Screen();
  UseColour(s, Colour::kPlain);
  s.Clear();
  DrawScheduleAScreen(s, rec);
  int16_t& i = line;
  i = 0;
  UseColour(s, Colour::kFieldEditing);
  for (;;) {
    ++i;
    // Turn 12 edits nothing: it lets the Up code that brought i round to
    // 11 step back once more, so that Up on line 1 lands on line 11.
    if (IsLine(i)) {
      const int k = field::kFirstScheduleA - 1 + i;
      const FieldSpec& entry = FormField(k);
      EditField(p, rec, kOnThisPage, rawText, rec.fieldText[k], entry.tmpl, entry.kind,
                entry.options, 0, static_cast<int16_t>(entry.row), static_cast<int16_t>(entry.col),
                action);
    }
    ShowScheduleAItem(s, rec, i);
    rawText.clear();
    switch (action) {
      case edit_action::kUp:
        i = static_cast<int16_t>(i - 2);
        if (i < 0) i = 11;
        break;
      case edit_action::kEsc:
      case edit_action::kF5:
        s.SetPage(0);
        return;
      case edit_action::kF6: {
        const int k = field::kFirstScheduleA - 1 + i;
        rec.fieldValue[k] = 0;
        rec.allowable[k] = 0;
        ComputeScheduleA(rec);
        DrawScheduleAScreen(s, rec);
        UseColour(s, Colour::kFieldEditing);
        break;
      }
      default:
        break;
    }
    if (i == 12) i = 0;
  }
}

}  // namespace est
