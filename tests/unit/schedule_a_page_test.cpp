#include "screens/schedule_a_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "estimate/estimate.h"
#include "platform/scripted/scripted_console.h"

namespace est {
namespace {

using namespace keys;
const Key kEnterKey = Key::Char(kEnter);
const Key kEscKey = Key::Char(kEsc);
Key X(uint8_t scan) { return Key::Ext(scan); }

// An 80-column row with texts placed at their columns (from 1).
std::string Row(std::initializer_list<std::pair<int, std::string_view>> texts) {
  std::string row(80, ' ');
  for (auto [col, text] : texts) row.replace(col - 1, text.size(), text);
  return row;
}

// Columns 34 to 59 of a line: the claimed and the allowable amount.
std::string Amounts(std::string_view claimed, std::string_view allowable) {
  return std::string(claimed) + "      " + std::string(allowable);
}

// The page opened from the main form: page 1 written to and shown,
// the totals computed, F5 the last code.
struct SchedulePage {
  ScriptedConsole p;
  ClientRecord rec;
  // The main loop's state that the page shares: rawText, the last code
  // (F5, which opened the page) and the line index.
  std::string rawText;
  int16_t action = 4;
  int16_t lineIndex = 0;
  struct Read {
    int row, col;
    int16_t line;
    std::string editArea;   // columns 35 to 40 of the cursor's row
    TextScreen::Page page;  // page 1 as it stood
    std::string Text(int atRow, int atCol, int n) const {
      std::string text;
      for (int c = atCol; c < atCol + n; ++c) text += static_cast<char>(page[atRow - 1][c - 1].ch);
      return text;
    }
  };
  std::vector<Read> reads;  // one at each key read

  SchedulePage() {
    InitialiseRecord(rec);
    p.onReadKey = [this](ScriptedConsole& sp) {
      TextScreen& s = sp.Screen();
      reads.push_back(
          {s.row(), s.col(), lineIndex, s.RowText(1, s.row()).substr(34, 6), s.pageCells(1)});
    };
  }
  // A claim allowable in full (no income, so no floors), with the totals
  // it gives.
  void Claim(int line, int32_t amount) {
    rec.fieldValue[field::TotalAllowable] += amount - rec.fieldValue[40 + line];
    rec.allowable[field::TotalAllowable] += amount - rec.allowable[40 + line];
    rec.fieldValue[40 + line] = amount;
    rec.allowable[40 + line] = amount;
  }
  void Run(std::initializer_list<Key> keys) {
    p.PushKeys(keys);
    p.Screen().SetPage(1);
    ComputeScheduleA(rec);
    ScheduleAPage(p, rec, rawText, action, lineIndex);
  }
  std::string Text(int row, int col, int n) {
    return p.Screen().RowText(1, row).substr(col - 1, n);
  }
  std::vector<int> RowsRead() const {
    std::vector<int> rows;
    for (const Read& r : reads) rows.push_back(r.row);
    return rows;
  }
};

TEST(ScheduleAPage, OpeningPaintsEveryLineAndTheTotals) {
  SchedulePage t;
  t.Claim(2, 300);
  t.Claim(5, 4000);
  t.Claim(11, 25);
  t.Run({X(kF5)});
  auto line = [](std::string_view label, std::string_view claimed, std::string_view allowable) {
    return Row({{5, label}, {34, claimed}, {50, allowable}});
  };
  const std::string zero = "      0.00";
  const std::string hyphens(56, '-');
  const std::string expected[25] = {
      Row({}),
      Row({{30, "       Claimed       Allowable"}}),
      // The blank edit area of line 1 lies over the dollars of its claim.
      line("Medical Expenses", "       .00", zero),
      line("State & Local Taxes", "    300.00", "    300.00"),
      line("Real Estate Taxes", zero, zero),
      line("Other Deductable Tax", zero, zero),
      line("Mortg. Int & Pts", "  4,000.00", "  4,000.00"),
      line("Charitable Contribs.", zero, zero),
      line("Casualty/Theft Loss", zero, zero),
      line("Moving Expenses", zero, zero),
      line("Unreimb. Emp.", zero, zero),
      line("Other Exp Subj to 2%", zero, zero),
      line("Misc Deductions", "     25.00", "     25.00"),
      Row({{5, hyphens}}),
      line("TOTAL ALLOWABLE DEDUCTIONS", "  4,325.00", "  4,325.00"),
      Row({{5, hyphens}}),
      Row({}),
      Row({}),
      Row({}),
      Row({{15, " Press <F5> to return to main screen "}}),
      Row({}),
      Row({}),
      Row({}),
      Row({{5, "Reminder! This is an ESTIMATE only! Other factors will affect actual Refund."}}),
      Row({}),
  };
  const auto& opened = t.reads.at(0);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(opened.Text(r, 1, 80), expected[r - 1]) << "row " << r;
  auto attr = [&](int r, int c) { return opened.page[r - 1][c - 1].attr; };
  EXPECT_EQ(attr(3, 5), MakeAttr(7, 0));
  EXPECT_EQ(attr(4, 38), MakeAttr(7, 0));  // amounts as painted
  EXPECT_EQ(attr(4, 58), MakeAttr(7, 0));
  EXPECT_EQ(attr(15, 34), MakeAttr(4, 0));  // totals in red
  EXPECT_EQ(attr(15, 59), MakeAttr(4, 0));
  EXPECT_EQ(attr(15, 5), MakeAttr(7, 0));
  EXPECT_EQ(attr(20, 15), MakeAttr(0, 2));
  EXPECT_EQ(attr(20, 51), MakeAttr(0, 2));
  EXPECT_EQ(attr(24, 5), MakeAttr(6, 0));
  EXPECT_EQ(attr(24, 80), MakeAttr(6, 0));
  // Line 1 open for editing: a blank edit area in 0 on 7, cursor on its
  // first digit position.
  for (int c = 35; c <= 40; ++c) EXPECT_EQ(attr(3, c), MakeAttr(0, 7)) << c;
  EXPECT_EQ(t.reads[0].row, 3);
  EXPECT_EQ(t.reads[0].col, 36);
}

TEST(ScheduleAPage, DrawingLeavesGreyOnBlack) {
  TextScreen s;
  ClientRecord rec;
  s.SetColor(14, 1);
  DrawScheduleAScreen(s, rec);
  EXPECT_EQ(s.attr(), MakeAttr(7, 0));
  EXPECT_EQ(s.RowText(0, 1), std::string(80, ' '));  // nothing scrolled
}

TEST(ScheduleAPage, TypedClaimShowsBothColumnsAndTheTotalsAtOnce) {
  const struct {
    int32_t income;
    const char* allowable;
  } table[] = {
      {0, "  1,200.00"},
      {-500, "  1,200.00"},
      // The medical floor is a hair above 750: 1200 less it rounds to 450.
      {10000, "    450.00"},
  };
  for (const auto& c : table) {
    SchedulePage t;
    t.rec.results.TotalIncome = c.income;
    t.Run({Key::Char('1'), Key::Char('2'), Key::Char('0'), Key::Char('0'), kEnterKey, X(kF5)});
    const auto& onLine2 = t.reads.at(5);
    ASSERT_EQ(onLine2.row, 4);
    EXPECT_EQ(onLine2.Text(3, 34, 26), Amounts("  1,200.00", c.allowable)) << c.income;
    EXPECT_EQ(onLine2.Text(15, 34, 26), Amounts("  1,200.00", c.allowable)) << c.income;
    EXPECT_EQ(onLine2.page[2][33 + 2].attr, MakeAttr(15, 0));
    EXPECT_EQ(onLine2.page[2][49 + 9].attr, MakeAttr(15, 0));
    EXPECT_EQ(onLine2.page[14][49 + 9].attr, MakeAttr(4, 0));
    EXPECT_EQ(t.rec.fieldValue[41], 1200);
    EXPECT_EQ(t.rec.fieldValue[52], 1200);
  }
}

TEST(ScheduleAPage, ZeroOverAClaimKeepsItAndF6ErasesTheLine) {
  SchedulePage t;
  t.Claim(2, 500);
  // Line 1 passed, "0" on line 2, back up to line 2, F6 there, then the
  // cursor stands on line 3.
  t.Run({kEnterKey, Key::Char('0'), kEnterKey, X(kUp), X(kF6), X(kF5)});
  ASSERT_EQ(t.RowsRead(), (std::vector<int>{3, 4, 4, 5, 4, 5}));
  EXPECT_EQ(t.rec.fieldValue[42], 0);
  EXPECT_EQ(t.rec.allowable[42], 0);
  EXPECT_EQ(t.Text(4, 34, 26), Amounts("      0.00", "      0.00"));
  EXPECT_EQ(t.reads[5].col, 36);
}

TEST(ScheduleAPage, ZeroOrBlankLeavesTheClaimInForce) {
  SchedulePage t;
  t.Claim(2, 500);
  t.Run({kEnterKey, Key::Char('0'), kEnterKey, X(kF5)});
  EXPECT_EQ(t.rec.fieldValue[42], 500);
  EXPECT_EQ(t.Text(4, 34, 26), Amounts("    500.00", "    500.00"));
  EXPECT_EQ(t.p.Screen().at(1, 4, 34 + 4).attr, MakeAttr(15, 0));  // a line just left
}

TEST(ScheduleAPage, MovesBetweenLines) {
  const struct {
    const char* name;
    std::vector<Key> keys;  // F5 follows
    std::vector<int> rows;  // cursor row at each key read
  } table[] = {
      {"UpOnLineOneReachesLineEleven", {X(kUp)}, {3, 13}},
      {"EnterOnLineElevenWrapsToLineOne", {X(kUp), kEnterKey}, {3, 13, 3}},
      {"UpStepsBack", {kEnterKey, kEnterKey, X(kShiftTab)}, {3, 4, 5, 4}},
      {"TabAndDownGoOn", {Key::Char(kTab), X(kDown)}, {3, 4, 5}},
      {"MainFormCommandsGoOn", {X(kF7), X(kF8), X(kF10), X(kF1), X(kF9)}, {3, 4, 5, 6, 7, 8}},
      {"F6OnLineElevenGoesOnToLineOne", {X(kUp), X(kF6)}, {3, 13, 3}},
  };
  for (const auto& c : table) {
    SchedulePage t;
    for (Key k : c.keys) t.p.PushKey(k);
    t.Run({X(kF5)});
    EXPECT_EQ(t.RowsRead(), c.rows) << c.name;
    for (const auto& r : t.reads) EXPECT_EQ(r.line, r.row - 2) << c.name;
  }
}

TEST(ScheduleAPage, F6OnLineElevenErasesIt) {
  SchedulePage t;
  t.Claim(11, 700);
  t.Claim(10, 40);
  t.Run({X(kUp), X(kF6), X(kF5)});
  EXPECT_EQ(t.rec.fieldValue[51], 0);
  EXPECT_EQ(t.rec.allowable[51], 0);
  EXPECT_EQ(t.rec.fieldValue[50], 40);
  EXPECT_EQ(t.Text(13, 34, 26), Amounts("      0.00", "      0.00"));
  EXPECT_EQ(t.Text(12, 34, 26), Amounts("     40.00", "     40.00"));
  EXPECT_EQ(t.Text(15, 34, 26), Amounts("     40.00", "     40.00"));
}

TEST(ScheduleAPage, EscDiscardsTypedDigitsAndF5KeepsThem) {
  const struct {
    Key leave;
    int32_t claimed;
  } table[] = {{kEscKey, 500}, {X(kF5), 9}};
  for (const auto& c : table) {
    SchedulePage t;
    t.Claim(1, 500);
    t.Run({Key::Char('9'), c.leave});
    EXPECT_EQ(t.rec.fieldValue[41], c.claimed) << int(c.leave.code);
    EXPECT_EQ(t.p.Screen().page(), 0);
    EXPECT_EQ(t.rawText, "");
  }
}

// F5 from a main field that holds an amount: every edit area opens blank and
// Enter through the eleven lines changes nothing.
TEST(ScheduleAPage, LinesOpenBlankAndEnterChangesNoAmount) {
  SchedulePage t;
  t.rec.fieldText[8] = t.rec.rememberedText[8] = " 18000";
  for (int line = 1; line <= 11; ++line) {
    t.Claim(line, 100 * line);
    t.rec.fieldText[40 + line] = "   " + std::to_string(line);  // texts of earlier edits
  }
  const auto claimed = t.rec.fieldValue;
  const auto allowable = t.rec.allowable;
  for (int n = 0; n < 11; ++n) t.p.PushKey(kEnterKey);
  t.Run({X(kF5)});
  ASSERT_EQ(t.reads.size(), 12u);
  for (const auto& r : t.reads) EXPECT_EQ(r.editArea, "      ") << r.row;
  EXPECT_EQ(t.rec.fieldValue, claimed);
  EXPECT_EQ(t.rec.allowable, allowable);
}

TEST(ScheduleAPage, MainFormPageIsNotWrittenWhileOpen) {
  SchedulePage t;
  TextScreen& s = t.p.Screen();
  s.SetPage(0);
  s.SetColor(15, 1);
  s.Clear();
  s.Locate(2, 24);
  s.Write(" 18,000.00 main form");
  s.SetColor(0, 7);
  s.Locate(22, 48);
  s.Write(" Using STANDARD Deduction ");
  const TextScreen::Page before = s.pageCells(0);
  t.Run({Key::Char('5'), kEnterKey, Key::Char('7'), X(kF6), X(kUp), X(kUp), kEscKey});
  EXPECT_EQ(s.pageCells(0), before);
  EXPECT_EQ(s.page(), 0);
}

}  // namespace
}  // namespace est
