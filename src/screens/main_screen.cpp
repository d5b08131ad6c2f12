#include "screens/main_screen.h"

#include <string>
#include <string_view>

namespace est {

namespace {

// Code page 437 line characters.
constexpr char kVert = '\xB3';        // │
constexpr char kTeeRight = '\xC3';    // ├
constexpr char kHoriz = '\xC4';       // ─
constexpr char kDblTopLeft = '\xC9';  // ╔
constexpr char kDblHoriz = '\xCD';    // ═
constexpr char kDblTopRight = '\xBB'; // ╗
constexpr char kDblVert = '\xBA';     // ║
constexpr char kDblBotLeft = '\xC8';  // ╚
constexpr char kDblBotRight = '\xBC'; // ╝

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

void At(TextScreen& s, int row, int col, std::string_view text) {
  s.Locate(row, col);
  s.Write(text);
}

void AtColored(TextScreen& s, int row, int col, int fg, int bg, std::string_view text) {
  s.SetColor(fg, bg);
  At(s, row, col, text);
  s.SetColor(7, 0);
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

  At(s, 1, 27, "  Wages   Fed WH");
  AtColored(s, 1, 52, 0, 6, " This is an ESTIMATE only! ");

  // Rows 2 to 6 carry a wage label on the left and an identity label on the
  // right.
  constexpr std::string_view kLeft[] = {"Wages on  W-2 #1     ", "Wages on  W-2 #2     ",
                                        "Wages on  W-2 #3     ", "Wages on  W-2 #4     ",
                                        "Other Wages          "};
  constexpr std::string_view kIdentity[] = {"Name", "Addr", "CSZ ", "Phone", "SSN "};
  for (int i = 0; i < 5; ++i) {
    At(s, 2 + i, 4, kLeft[i]);
    At(s, 2 + i, 47, std::string(1, kVert) + " " + std::string(kIdentity[i]));
  }
  At(s, 7, 4, "Business Income/Loss ");
  At(s, 8, 4, "Other Earned Income  ");
  At(s, 9, 4, hyphens);
  At(s, 10, 4, "TOTAL EARNED INCOME   ");
  At(s, 11, 4, hyphens);
  At(s, 12, 4, "Unearned Inc / Unemp ");
  At(s, 13, 4, "Taxable Gain/Int/Div ");
  At(s, 14, 4, "IRA Distributions    ");
  At(s, 15, 4, "Estimated Taxes Paid ");
  At(s, 17, 4, "Child Born in 93 Y/N ");
  At(s, 18, 4, "Health Ins for Child ");
  At(s, 19, 4, "Child/Dep Care Paid  ");
  At(s, 20, 4, hyphens);

  // Status panel; the key that changes each value is marked in green.
  At(s, 8, 55, "  Filing Status:");
  AtColored(s, 8, 79, 2, 0, "F1");
  At(s, 9, 50, "      Total Dependents: ");
  AtColored(s, 9, 79, 2, 0, "F2");
  At(s, 10, 50, "Total children for EIC: ");
  AtColored(s, 10, 79, 2, 0, "F3");
  At(s, 11, 50, "2441  Care  Dependents: ");
  AtColored(s, 11, 79, 2, 0, "F4");
  At(s, 12, 50, "Blind & 65+ Exemptions: ");

  At(s, 14, 50, "   Total Tax Paid ");
  At(s, 15, 50, "    Total Tax Due ");
  At(s, 16, 50, "        Total EIC ");
  At(s, 17, 50, "Self-Employmt Tax ");
  At(s, 19, 50, "      Balance Due ");
  At(s, 21, 50, "           REFUND ");

  At(s, 7, 47, Rule(kTeeRight, kHoriz, 32));
  for (int row = 8; row <= 12; ++row) At(s, row, 47, std::string(1, kVert));
  At(s, 13, 47, Rule(kDblTopLeft, kDblHoriz, 32, kDblTopRight));
  for (int row = 14; row <= 22; ++row) {
    At(s, row, 47, std::string(1, kDblVert));
    At(s, row, 80, std::string(1, kDblVert));
  }
  At(s, 23, 47, Rule(kDblBotLeft, kDblHoriz, 32, kDblBotRight));

  // The key bar is written without line ends: a line end on row 25 would
  // scroll the form.
  s.SetColor(15, 1);
  At(s, 24, 1, kKeyBar1);
  s.Locate(25, 1);
  for (std::string_view part : kKeyBar2) s.Write(part);
  s.SetColor(7, 0);
  s.Locate(25, 80);
}

}  // namespace est
