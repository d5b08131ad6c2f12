// The main loop, its command keys and the exit prompt, run through the whole
// program on the scripted backend.
#include <gtest/gtest.h>

#include "app_harness.h"

namespace est::apptest {
namespace {

// No key is queued, so what is checked is the state start-up leaves by itself. Run returns true
// while the program is still waiting for input and false once it has ended; the exit tests below
// rely on that difference.
TEST(MainLoop, StartsEditingTheNameWithTheCursorOnItsFirstPosition) {
  AppRun r;
  EXPECT_TRUE(r.Run());
  EXPECT_EQ(r.now().field, 1);
  EXPECT_EQ(r.now().page, 0);
  EXPECT_EQ(r.now().row, 2);
  EXPECT_EQ(r.now().col, 55);
  EXPECT_EQ(r.rec().fieldText[field::ChildBorn1993], "N");
  EXPECT_EQ(r.rec().statusText, "Single  ");
}

// The fifth F1 has to wrap: the label returns to Single and the stored code is S again.
TEST(MainLoop, FilingStatusCyclesThroughTheFiveLabels) {
  AppRun r;
  std::vector<std::string> shown;
  // The label is sampled at each wait for a key, because after the run only the last one would
  // still be on the screen.
  r.onWait = [&] { shown.push_back(r.Text(8, 71, 8)); };
  for (int i = 0; i < 5; ++i) r.Keys({Fn(1)});
  r.Run();
  // The first wait shows the start-up label, then one per F1.
  ASSERT_EQ(shown.size(), 7u);
  // Element 0 is left out of the comparison. The six that remain are the label before any F1 and
  // one after each of the five presses.
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()),
            (std::vector<std::string>{"Single  ", "MF/Joint", "MF/Sep  ", "H/H     ", "Qual/Wid",
                                      "Single  "}));
  EXPECT_EQ(r.Attr(8, 71), MakeAttr(14, 0));
  EXPECT_EQ(r.rec().fieldText[field::FilingStatus], "S");
}

// The key is the number given to Fn, and the length of the expected text also sets how many times
// it is pressed.
struct CounterCase {
  int key;
  int row;
  int fieldNo;
  std::string expected;  // the digit shown after each press
};

class Counters : public ::testing::TestWithParam<CounterCase> {};

// Each press must change the digit on the screen, and the last digit must agree with the number
// kept in the record.
TEST_P(Counters, StepAndWrapShownInPlainNumberForm) {
  const CounterCase& c = GetParam();
  AppRun r;
  std::string digits;
  bool first = true;
  r.onWait = [&] {
    // The first wait, and any wait with field number 0, adds no digit; an extra one would shift
    // the whole string against the expected text.
    if (first || r.now().field == 0) {
      first = false;
      return;
    }
    // The plain number form: a blank sign position at column 74.
    EXPECT_EQ(r.Text(c.row, 74, 1), " ");
    digits += r.Text(c.row, 75, 1);
    EXPECT_EQ(r.Attr(c.row, 75), MakeAttr(15, 0));
  };
  for (size_t i = 0; i < c.expected.size(); ++i) r.Keys({Fn(c.key)});
  r.Run();
  // The first digit collected is the counter before any press, so it is cut off. F3 collects 01201
  // and is compared as 1201: up to 2, back to 0, then 1.
  EXPECT_EQ(digits.substr(1), c.expected);
  EXPECT_EQ(r.rec().fieldValue[c.fieldNo], c.expected.back() - '0');
}

// F2 counts to 9 before it wraps, so ten presses end on 0. F3 and F4 wrap after 2, so four presses
// end on 1.
INSTANTIATE_TEST_SUITE_P(F2F3F4, Counters,
                         ::testing::Values(CounterCase{2, 9, field::TotalDependents, "1234567890"},
                                           CounterCase{3, 10, field::EicChildren, "1201"},
                                           CounterCase{4, 11, field::CareDependents, "1201"}),
                         [](const auto& test) { return "F" + std::to_string(test.param.key); });

// Movement over the positions that are not edited: the persisting action
// code carries on in its own direction.
struct MoveCase {
  int from;
  Key key;
  int to;
};

class Movement : public ::testing::TestWithParam<MoveCase> {};

// "From5EnterTo7": a short name that stays the same from build to build.
std::string MoveName(const ::testing::TestParamInfo<MoveCase>& info) {
  const MoveCase& c = info.param;
  // A key not listed here is named ShiftTab. A new key in the table needs its own arm, or its case
  // gets a wrong name and may clash with a real ShiftTab case, and test names within a suite must
  // be unique.
  const char* key = c.key == kEnter  ? "Enter"
                    : c.key == kDown ? "Down"
                    : c.key == kTab  ? "Tab"
                    : c.key == kUp   ? "Up"
                                     : "ShiftTab";
  return "From" + std::to_string(c.from) + key + "To" + std::to_string(c.to);
}

TEST_P(Movement, LandsOnTheNextEditedField) {
  const MoveCase& c = GetParam();
  AppRun r;
  r.TabTo(c.from);
  r.Keys({c.key});
  r.Run();
  ASSERT_GE(r.waits.size(), 2u);
  // The last wait is where the key landed and the one before it is where the key was pressed. This
  // proves that TabTo really reached the starting field.
  EXPECT_EQ(r.waits[r.waits.size() - 2].field, c.from);
  EXPECT_EQ(r.now().field, c.to);
  const FieldSpec& entry = FormField(c.to);
  EXPECT_EQ(r.now().row, entry.row);
  // The cursor is on the field's first position that takes a character.
  EXPECT_EQ(r.now().col, entry.col + static_cast<int>(entry.tmpl.find(' ')));
}

// Between 5 and 7 the unedited position 6 is skipped in both directions. Between 37 and 1 the
// movement wraps around the end of the form. Cases such as 9 to 10 are plain neighbours, where
// nothing may be skipped.
INSTANTIATE_TEST_SUITE_P(BothWays, Movement,
                         ::testing::Values(MoveCase{5, kEnter, 7}, MoveCase{5, kDown, 7},
                                           MoveCase{5, kTab, 7}, MoveCase{7, kUp, 5},
                                           MoveCase{7, kShiftTab, 5}, MoveCase{37, kEnter, 1},
                                           MoveCase{1, kUp, 37}, MoveCase{1, kShiftTab, 37},
                                           MoveCase{2, kUp, 1}, MoveCase{8, kUp, 7},
                                           MoveCase{9, kEnter, 10}, MoveCase{23, kTab, 24}),
                         MoveName);

// F2 twice and F3 once leave 2 and 1. Going up from field 1 to 37 must not act like a press on the
// counters, which would make them 3 and 2.
TEST(MainLoop, UpFromTheFirstFieldPassesTheCountersWithoutChangingThem) {
  AppRun r;
  r.Keys({Fn(2), Fn(2), Fn(3), kUp});
  r.Run();
  EXPECT_EQ(r.now().field, 37);
  EXPECT_EQ(r.rec().fieldValue[field::TotalDependents], 2);
  EXPECT_EQ(r.rec().fieldValue[field::EicChildren], 1);
  EXPECT_EQ(r.Text(9, 75, 1), "2");
  EXPECT_EQ(r.Text(10, 75, 1), "1");
}

// Every command key but movement, Esc and F9 reopens the field it was pressed
// on, with the cursor back on that field.
class CommandKeys : public ::testing::TestWithParam<int> {};

// Fields of different kinds are tried, and each gets a fresh program so that no command works on
// what an earlier one left behind.
TEST_P(CommandKeys, LeaveTheCursorOnTheField) {
  for (int f : {1, 8, 10, 23, 37}) {
    AppRun r;
    r.TabTo(f);
    r.mem.files()["custom.msg"] = "Line one\r\nLine two\r\nLine three\r\n";
    r.mem.files()["taxnames.dat"] = "";
    r.Keys({Fn(GetParam())});
    // F5 opens the Schedule A page, F5 there brings the form back; F8 opens
    // the names menu, and its choice 5 leaves it.
    if (GetParam() == 5) r.Keys({Fn(5)});
    if (GetParam() == 8) r.Keys({Key::Char('5')});
    // Counted from the end, the wait before the command is the second for a key that returns at
    // once. F5 and F8 stop once more, on their page or menu, which makes it the third.
    const size_t back = (GetParam() == 5 || GetParam() == 8) ? 3 : 2;
    r.Run();
    ASSERT_GE(r.waits.size(), back);
    const Wait& before = r.waits[r.waits.size() - back];
    EXPECT_EQ(before.field, f);
    EXPECT_EQ(r.now().field, f) << "F" << GetParam() << " on field " << f;
    EXPECT_EQ(r.now().page, 0);
    EXPECT_EQ(r.now().row, before.row);
    EXPECT_EQ(r.now().col, before.col);
  }
}

INSTANTIATE_TEST_SUITE_P(F1ToF10, CommandKeys, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8, 10),
                         [](const auto& test) { return "F" + std::to_string(test.param); });

// The record is first filled with text, an amount, a changed status and stepped counters, so that
// a start value found afterwards cannot simply be one that was never touched.
TEST(MainLoop, NewRecordFromAnyFieldGoesToFieldOneWithStartValues) {
  for (int f : {1, 5, 10, 23, 35, 37}) {
    AppRun r;
    r.Type("SMITH");
    r.Keys({kEnter});
    r.TabTo(8);
    r.Type("12000");
    r.Keys({kEnter, kEnter, Key::Char('s'), Fn(1), Fn(2), Fn(3), Fn(4)});
    // This F9 returns the cursor to field 1, so TabTo(f) starts from there. The second F9, on
    // field f, is the one whose landing place is checked.
    r.Keys({Fn(9)});  // from field 10
    r.TabTo(f);
    r.Keys({Fn(9)});
    r.Run();
    EXPECT_EQ(r.now().field, 1) << "F9 on field " << f;
    const ClientRecord& rec = r.rec();
    EXPECT_EQ(rec.fieldText[field::FilingStatus], "S");
    EXPECT_EQ(r.Text(8, 71, 8), "Single  ");
    // The counters have consecutive field numbers and lie on consecutive rows, so the offset from
    // TotalDependents gives rows 9, 10 and 11.
    for (int k = field::TotalDependents; k <= field::CareDependents; ++k) {
      EXPECT_EQ(rec.fieldValue[k], 0);
      EXPECT_EQ(r.Text(9 + k - field::TotalDependents, 75, 1), "0");
    }
    EXPECT_EQ(rec.fieldValue[field::W2Wages1], 0);
    EXPECT_EQ(r.Text(2, 24, 10), "      0.00");
    EXPECT_EQ(r.Text(2, 55, 25), std::string(25, ' '));
    for (int k : field::kOwnerFlags) EXPECT_EQ(rec.fieldText[k], "T");
    EXPECT_EQ(r.Text(2, 46, 1), "T");
    EXPECT_EQ(rec.fieldText[field::ChildBorn1993], "N");
    EXPECT_EQ(r.Text(17, 36, 1), "N");
  }
}

// The T after a new record is a start value and not remembered text. The field therefore opens
// blank, and leaving it empty puts T back without remembering it.
TEST(RememberedText, OwnerFlagAfterNewRecordShowsTButOpensBlank) {
  AppRun r;
  r.Keys({Fn(9)});
  r.TabTo(field::W2Owner1);
  std::string whileEditing;
  r.onWait = [&] {
    if (r.now().field == field::W2Owner1) whileEditing = r.Text(2, 46, 1);
  };
  r.Keys({kEnter});
  r.Run();
  EXPECT_EQ(whileEditing, " ");
  EXPECT_EQ(r.rec().fieldText[field::W2Owner1], "T");
  EXPECT_EQ(r.rec().rememberedText[field::W2Owner1], "");
  EXPECT_EQ(r.Text(2, 46, 1), "T");
}

// Home comes first so that the five blanks cover the five letters. A name left blank this way
// counts as unchanged, and the remembered text returns, padded to the 25 positions of the field.
TEST(RememberedText, BlanksTypedOverTheNameBringItBack) {
  AppRun r;
  r.Type("SMITH");
  r.Keys({kEnter, kUp, kHome});
  r.Type("     ");
  r.Keys({kEnter});
  r.Run();
  EXPECT_EQ(r.now().field, 2);
  EXPECT_EQ(r.rec().fieldText[1], "SMITH" + std::string(20, ' '));
  EXPECT_EQ(r.Text(2, 55, 5), "SMITH");
}

// An emptied flag gets its remembered S back, not the start value T. The typed s is stored as a
// capital.
TEST(RememberedText, BackspaceOverAnOwnerFlagBringsItBack) {
  AppRun r;
  r.TabTo(field::W2Owner1);
  r.Keys({Key::Char('s'), kEnter, kUp, kBackspace, kEnter});
  r.Run();
  EXPECT_EQ(r.now().field, field::W2Wages2);
  EXPECT_EQ(r.rec().fieldText[field::W2Owner1], "S");
  EXPECT_EQ(r.Text(2, 46, 1), "S");
}

// A text that converts to zero does not replace the amount, so the 500 survives. F6, tested next,
// is the way to bring an amount to zero.
TEST(TextToNumber, ZerosTypedOverAnAmountKeepTheOldAmount) {
  AppRun r;
  r.TabTo(field::W2Wages1);
  r.Type("500");
  r.Keys({kEnter, kUp, kHome});
  r.Type("00000");
  r.Keys({kEnter});
  r.Run();
  EXPECT_EQ(r.rec().fieldValue[field::W2Wages1], 500);
  EXPECT_EQ(r.Text(2, 24, 10), "    500.00");
}

// F6 clears the amount and stays on the field. The callback overwrites its sample at each wait, so
// what remains is the field as it stands after F6.
TEST(EraseField, AmountBecomesZeroAndReopensEmpty) {
  AppRun r;
  r.TabTo(field::W2Wages1);
  r.Type("500");
  r.Keys({kEnter, kUp, Fn(6)});
  std::string reopened;
  r.onWait = [&] { reopened = r.Text(2, 25, 6); };
  r.Run();
  EXPECT_EQ(r.now().field, field::W2Wages1);
  EXPECT_EQ(r.rec().fieldValue[field::W2Wages1], 0);
  EXPECT_EQ(reopened, "      ");
  r.Keys({kEnter});
}

// Leaving the emptied field must not bring the 500 back, although zeros typed over it would.
TEST(EraseField, AmountStaysZeroWhenLeftEmpty) {
  AppRun r;
  r.TabTo(field::W2Wages1);
  r.Type("500");
  r.Keys({kEnter, kUp, Fn(6), kEnter});
  r.Run();
  EXPECT_EQ(r.rec().fieldValue[field::W2Wages1], 0);
  EXPECT_EQ(r.Text(2, 24, 10), "      0.00");
}

// Unlike blanks typed over the name, F6 followed by Enter does not bring SMITH back, and the
// identity copy is blanked along with the field text.
TEST(EraseField, NameBecomesBlanksAndStaysBlank) {
  AppRun r;
  r.Type("SMITH");
  r.Keys({kEnter, kUp, Fn(6), kEnter});
  r.Run();
  EXPECT_EQ(r.now().field, 2);
  EXPECT_EQ(r.rec().fieldText[1], std::string(25, ' '));
  EXPECT_EQ(r.rec().identityCopy[1], std::string(25, ' '));
  EXPECT_EQ(r.Text(2, 55, 25), std::string(25, ' '));
}

// After F6 the old S is no longer remembered, so leaving the empty flag gives the start value T,
// where Backspace would have brought the S back.
TEST(EraseField, OwnerFlagReopensEmptyAndBecomesTWhenLeft) {
  AppRun r;
  r.TabTo(field::W2Owner1);
  std::string reopened;
  r.Keys({Key::Char('S'), kEnter, kUp, Fn(6)});
  r.onWait = [&] {
    // Two waits in a row on the flag mark the reopening by F6; after Up, the wait before was on
    // the next field. A later match overwrites an earlier one, so the sample taken after F6 is the
    // one kept.
    if (r.now().field == field::W2Owner1 && r.waits[r.waits.size() - 2].field == field::W2Owner1)
      reopened = r.Text(2, 46, 1);
  };
  r.Keys({kEnter});
  r.Run();
  EXPECT_EQ(reopened, " ");
  EXPECT_EQ(r.rec().fieldText[field::W2Owner1], "T");
  EXPECT_EQ(r.Text(2, 46, 1), "T");
}

// --- the exit prompt ---

TEST(ExitPrompt, EscUndoesTheFieldThenContinueResumesAtFieldOne) {
  // SMITH was completed with Tab and is kept. MAIN ST was still being typed when Esc came, so it
  // is dropped and field 2 is blank again.
  AppRun r;
  r.Type("SMITH");
  r.Keys({kTab});
  r.Type("MAIN ST");
  r.Keys({kEsc});
  std::string line22, line23;
  r.onWait = [&] {
    // The prompt is recognised by its colours at row 22, column 10, since the form is blank there
    // too. It is sampled once, while the current field is still 2.
    if (line22.empty() && r.now().field == 2 && r.Text(22, 10, 1) == " " &&
        r.Attr(22, 10) == MakeAttr(0, 4)) {
      line22 = r.Text(22, 10, 16);
      line23 = r.Text(23, 10, 16);
      // The two answer letters stand out in bright white: C in column 11 of the first line and X
      // in column 13 of the second, after two blanks and the E.
      EXPECT_EQ(r.Attr(22, 11), MakeAttr(15, 4));
      EXPECT_EQ(r.Attr(22, 12), MakeAttr(0, 4));
      EXPECT_EQ(r.Attr(23, 12), MakeAttr(0, 4));
      EXPECT_EQ(r.Attr(23, 13), MakeAttr(15, 4));
      EXPECT_EQ(r.Attr(23, 25), MakeAttr(0, 4));
      EXPECT_EQ(r.con.bells(), 1);
    }
  };
  r.Keys({Key::Char('C')});
  r.Run();
  EXPECT_EQ(line22, " Continue  or   ");
  EXPECT_EQ(line23, "  EXit          ");
  EXPECT_EQ(r.now().field, 1);
  EXPECT_EQ(r.rec().fieldText[1], "SMITH" + std::string(20, ' '));
  EXPECT_EQ(r.rec().fieldText[2].find("MAIN"), std::string::npos);
  EXPECT_EQ(r.Text(3, 55, 25), std::string(25, ' '));
  // The area under the prompt must be given back in both text and colour.
  EXPECT_EQ(r.Text(22, 10, 16), std::string(16, ' '));
  EXPECT_EQ(r.Text(23, 10, 16), std::string(16, ' '));
  EXPECT_EQ(r.Attr(22, 10), MakeAttr(7, 0));
}

// The farewell replaces the whole page: apart from the 51 characters from column 18 on row 5, each
// cell is blank, and the colour is the same everywhere.
TEST(ExitPrompt, LowerCaseXShowsTheFarewellAndEnds) {
  AppRun r;
  r.Keys({kEsc, Key::Char('x')});
  EXPECT_FALSE(r.Run());
  const TextScreen& s = r.screen();
  EXPECT_EQ(r.Text(5, 18, 51), "Thanks for choosing TENMARCK for your tax software!");
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      bool inText = row == 5 && col >= 18 && col < 18 + 51;
      if (!inText) {
        ASSERT_EQ(s.at(0, row, col).ch, ' ') << row << "," << col;
      }
      ASSERT_EQ(s.at(0, row, col).attr, MakeAttr(15, 0)) << row << "," << col;
    }
  EXPECT_EQ(s.row(), 8);
  EXPECT_EQ(s.col(), 1);
}

// The answer is taken in either case, and editing resumes at field 1 even though Esc was pressed
// on field 8.
TEST(ExitPrompt, LowerCaseCContinues) {
  AppRun r;
  r.TabTo(8);
  r.Keys({kEsc, Key::Char('c')});
  EXPECT_TRUE(r.Run());
  EXPECT_EQ(r.now().field, 1);
}

// Q ends the program, but by another way than X: the notice stays up, one more key is awaited, and
// the form is not cleared.
TEST(ExitPrompt, QShowsInvalidChoiceThenEndsAfterOneMoreKey) {
  AppRun r;
  r.Keys({kEsc, Key::Char('q')});
  r.con.PushKey(Key::Char('z'), 5.0);
  double pausedFrom = 0;
  // Each wait overwrites the time, so the last one counts: the wait for the closing key starts at
  // 1.0, after the notice has stood for one second.
  r.onWait = [&] { pausedFrom = r.con.now(); };
  EXPECT_FALSE(r.Run());
  EXPECT_EQ(r.con.pendingKeys(), 0u);
  EXPECT_EQ(r.Text(22, 10, 16), " Invalid choice ");
  EXPECT_EQ(r.Text(23, 10, 16), std::string(16, ' '));
  EXPECT_EQ(r.Attr(22, 10), MakeAttr(0, 7));
  EXPECT_EQ(r.Attr(23, 25), MakeAttr(0, 7));
  // No farewell: the form is left as it was.
  EXPECT_EQ(r.Text(1, 27, 16), "  Wages   Fed WH");
  EXPECT_DOUBLE_EQ(pausedFrom, 1.0);
}

TEST(ExitPrompt, AnyOtherKeyShowsInvalidChoiceForASecondThenAsksAgain) {
  AppRun r;
  r.Keys({kEsc, Key::Char('z')});
  r.Run();
  // The prompt is back, with its bell, after the one-second notice.
  EXPECT_EQ(r.Text(22, 10, 16), " Continue  or   ");
  // One bell for each showing of the prompt. The clock reads exactly 1.0 because the notice is the
  // only thing here that takes time.
  EXPECT_EQ(r.con.bells(), 2);
  EXPECT_DOUBLE_EQ(r.con.now(), 1.0);
}

// F3 at the prompt is treated as a wrong answer, so the prompt rings again, and it must not reach
// the form, where it would step the counter for the credit.
TEST(ExitPrompt, AnExtendedKeyIsNoAnswer) {
  AppRun r;
  r.Keys({kEsc, Fn(3), Key::Char('C')});
  r.Run();
  EXPECT_EQ(r.con.bells(), 2);
  EXPECT_EQ(r.now().field, 1);
  EXPECT_EQ(r.rec().fieldValue[field::EicChildren], 0);
}

}  // namespace
}  // namespace est::apptest
