#include "screens/main_screen.h"

#include <string>
#include <string_view>

#include "textout/colour_scheme.h"

namespace est {

namespace {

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
  // right.
  constexpr std::string_view kLeft[] = {"Wages on  W-2 #1     ", "Wages on  W-2 #2     ",
                                        "Wages on  W-2 #3     ", "Wages on  W-2 #4     ",
                                        "Other Wages          "};
  constexpr std::string_view kIdentity[] = {"Name", "Addr", "CSZ ", "Phone", "SSN "};
  for (int i = 0; i < 5; ++i) {
    s.WriteAt(2 + i, 4, kLeft[i]);
    s.WriteAt(2 + i, 47, std::string(1, kVert) + " " + std::string(kIdentity[i]));
  }
  s.WriteAt(7, 4, "Business Income/Loss ");
  s.WriteAt(8, 4, "Other Earned Income  ");
  s.WriteAt(9, 4, hyphens);
  s.WriteAt(10, 4, "TOTAL EARNED INCOME   ");
  s.WriteAt(11, 4, hyphens);
  s.WriteAt(12, 4, "Unearned Inc / Unemp ");
  s.WriteAt(13, 4, "Taxable Gain/Int/Div ");
  s.WriteAt(14, 4, "IRA Distributions    ");
  s.WriteAt(15, 4, "Estimated Taxes Paid ");
  s.WriteAt(17, 4, "Child Born in 93 Y/N ");
  s.WriteAt(18, 4, "Health Ins for Child ");
  s.WriteAt(19, 4, "Child/Dep Care Paid  ");
  s.WriteAt(20, 4, hyphens);

  // Status panel; the key that changes each value is marked in green.
  s.WriteAt(8, 55, "  Filing Status:");
  AtColoured(s, 8, 79, Colour::kKeyMark, "F1");
  s.WriteAt(9, 50, "      Total Dependents: ");
  AtColoured(s, 9, 79, Colour::kKeyMark, "F2");
  s.WriteAt(10, 50, "Total children for EIC: ");
  AtColoured(s, 10, 79, Colour::kKeyMark, "F3");
  s.WriteAt(11, 50, "2441  Care  Dependents: ");
  AtColoured(s, 11, 79, Colour::kKeyMark, "F4");
  s.WriteAt(12, 50, "Blind & 65+ Exemptions: ");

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
