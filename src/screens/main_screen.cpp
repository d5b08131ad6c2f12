#include "screens/main_screen.h"

#include <string>
#include <string_view>

#include "record/client_record.h"
#include "screens/field_labels.h"
#include "textout/colour_scheme.h"

namespace est {

namespace {

using namespace field;

// Code page 437 line characters.
constexpr char kVert = '\xB3';         // │
constexpr char kTeeRight = '\xC3';     // ├
constexpr char kHoriz = '\xC4';        // ─
constexpr char kDblTopLeft = '\xC9';   // ╔
constexpr char kDblHoriz = '\xCD';     // ═
constexpr char kDblTopRight = '\xBB';  // ╗
constexpr char kDblVert = '\xBA';      // ║
constexpr char kDblBotLeft = '\xC8';   // ╚
constexpr char kDblBotRight = '\xBC';  // ╝

constexpr std::string_view kKeyBar1 =
    " F1-Filing Status F2-Total Depds F3-Depds for EIC  F4-Dep for 2441  F5-Sched A ";
constexpr std::string_view kKeyBar2[] = {
    " F6-Erase Field  ",
    " F7-Prt Screen  F8-Print Names   ",
    " F9-New Record   ",
    " F10-SAVE   ",
};
// Column 80 of the key bar rows stays unwritten, so nothing there can scroll.
static_assert(kKeyBar1.size() == 79);
static_assert(kKeyBar2[0].size() + kKeyBar2[1].size() + kKeyBar2[2].size() + kKeyBar2[3].size() ==
              79);

void AtColoured(TextScreen& s, int row, int col, Colour colour, std::string_view text) {
  UseColour(s, colour);
  s.WriteAt(row, col, text);
  UseColour(s, Colour::kPlain);
}

// A left-hand label at column 4 of its field's row, up to the amount at
// column 24.
void LeftLabel(TextScreen& s, int k) { s.WriteAt(FormField(k).shownRow, 4, LabelLeft(k, 21)); }

// The counters of the status panel and the keys that step them.
constexpr struct {
  int field;
  std::string_view key;
} kCounterMarks[] = {{TotalDependents, "F2"}, {EicChildren, "F3"}, {CareDependents, "F4"}};

// A frame line: its first character, `count` fill characters, and an optional
// last character.
std::string Rule(char first, char fill, int count, char last = '\0') {
  std::string r(1, first);
  r.append(static_cast<size_t>(count), fill);
  if (last != '\0') r.push_back(last);
  return r;
}

}  // namespace

void DrawMainScreen(TextScreen& s) {
  const std::string hyphens(42, '-');

  s.WriteAt(1, 27, "  Wages   Fed WH");
  AtColoured(s, 1, 52, Colour::kEstimateBanner, " This is an ESTIMATE only! ");

  // Rows 2 to 6 carry a wage label on the left and an identity label on the
  // right, before the identity texts at column 55.
  for (int i = 0; i < 5; ++i) {
    LeftLabel(s, kEarnings[i]);
    const int k = ClientName + i;
    s.WriteAt(FormField(k).shownRow, 47, std::string(1, kVert) + " " + LabelLeft(k, 4));
  }
  LeftLabel(s, BusinessIncome);
  LeftLabel(s, OtherEarned);
  s.WriteAt(9, 4, hyphens);
  s.WriteAt(10, 4, "TOTAL EARNED INCOME   ");
  s.WriteAt(11, 4, hyphens);
  for (int k : {UnearnedIncome, GainInterestDividends, IraDistributions, EstimatedTaxPaid,
                ChildBorn1993, ChildHealthInsurance, DependentCarePaid})
    LeftLabel(s, k);
  s.WriteAt(20, 4, hyphens);

  // Status panel: each label ends just before its value, and the key that
  // changes the value is marked in green at column 79.
  const int statusRow = FormField(FilingStatus).shownRow;
  s.WriteAt(statusRow, 55, LabelRight(FilingStatus, 16));
  AtColoured(s, statusRow, 79, Colour::kKeyMark, "F1");
  for (const auto& mark : kCounterMarks) {
    const int row = FormField(mark.field).shownRow;
    s.WriteAt(row, 50, LabelRight(mark.field, 23) + " ");
    AtColoured(s, row, 79, Colour::kKeyMark, mark.key);
  }
  s.WriteAt(FormField(Blind65Count).shownRow, 50, LabelRight(Blind65Count, 23) + " ");

  s.WriteAt(14, 50, "   Total Tax Paid ");
  s.WriteAt(15, 50, "    Total Tax Due ");
  s.WriteAt(16, 50, "        Total EIC ");
  s.WriteAt(17, 50, "Self-Employmt Tax ");
  s.WriteAt(19, 50, "      Balance Due ");
  s.WriteAt(21, 50, "           REFUND ");

  s.WriteAt(7, 47, Rule(kTeeRight, kHoriz, 32));
  for (int row = 8; row <= 12; ++row) s.WriteAt(row, 47, std::string(1, kVert));
  s.WriteAt(13, 47, Rule(kDblTopLeft, kDblHoriz, 32, kDblTopRight));
  for (int row = 14; row <= 22; ++row) {
    s.WriteAt(row, 47, std::string(1, kDblVert));
    s.WriteAt(row, 80, std::string(1, kDblVert));
  }
  s.WriteAt(23, 47, Rule(kDblBotLeft, kDblHoriz, 32, kDblBotRight));

  // The key bar is written without line ends: a line end on row 25 would
  // scroll the form.
  UseColour(s, Colour::kKeyBar);
  s.WriteAt(24, 1, kKeyBar1);
  s.Locate(25, 1);
  for (std::string_view part : kKeyBar2) s.Write(part);
  UseColour(s, Colour::kPlain);
  s.Locate(25, 80);
}

}  // namespace est
