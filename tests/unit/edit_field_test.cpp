#include "editor/edit_field.h"

#include <gtest/gtest.h>

// Cases name only the Field members they change.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <string>
#include <variant>
#include <vector>

#include "platform/scripted/scripted_console.h"

namespace est {
namespace {

using namespace keys;
constexpr std::string_view kAmount = "_     ";
constexpr std::string_view kPhone = "(   )-   -    ";
constexpr std::string_view kName = "                         ";

// A key script: texts are typed byte by byte, keys are pushed as they are.
using Step = std::variant<std::string_view, Key>;
std::vector<Key> Script(std::initializer_list<Step> steps) {
  std::vector<Key> out;
  for (const Step& s : steps) {
    if (auto* text = std::get_if<std::string_view>(&s))
      for (char c : *text) out.push_back(Key::Char(static_cast<uint8_t>(c)));
    else
      out.push_back(std::get<Key>(s));
  }
  return out;
}
const Key kEnterKey = Key::Char(kEnter);
const Key kBs = Key::Char(kBackspace);
Key X(uint8_t scan) { return Key::Ext(scan); }

struct Outcome {
  std::string text, raw;
  int16_t action = -99;
  int tones = 0;
};

struct Field {
  std::string_view tmpl = kAmount;
  std::string_view kind = "N2";
  std::string_view options = "";
  std::string remembered;  // rememberedText of the current field
  int16_t page = 1;
  std::string raw;  // rawText passed in
  int16_t autoExit = 0;
};

Outcome Edit(ScriptedConsole& p, const Field& f, const std::vector<Key>& keys) {
  ClientRecord rec;
  rec.rememberedText[8] = f.remembered;
  for (Key k : keys) p.PushKey(k);
  Outcome o;
  o.raw = f.raw;
  o.text = "garbage";
  EditField(p, rec, {f.page, 8}, o.raw, o.text, f.tmpl, f.kind, f.options, f.autoExit, 5, 10,
            o.action);
  o.tones = p.tones();
  return o;
}

struct Case {
  const char* name;
  Field field;
  std::vector<Key> keys;
  std::string text, raw;
  int16_t action;
  int tones;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EditFieldScript : public ::testing::TestWithParam<Case> {};

TEST_P(EditFieldScript, GivesTextRawTextActionAndTones) {
  const Case& c = GetParam();
  ScriptedConsole p;
  Outcome o = Edit(p, c.field, c.keys);
  EXPECT_EQ(o.text, c.text);
  EXPECT_EQ(o.raw, c.raw);
  EXPECT_EQ(o.action, c.action);
  EXPECT_EQ(o.tones, c.tones);
  EXPECT_EQ(p.pendingKeys(), 0u) << "the edit ended early";
}

const Field kPhoneField{kPhone, "N", "", "(555)-123-4567"};
const Field kOwner{" ", "TtSs", "U"};

INSTANTIATE_TEST_SUITE_P(
    Scripts, EditFieldScript,
    ::testing::Values(
        Case{"AmountRightAligned", {}, Script({"123", kEnterKey}), "   123", "  123", 0, 0},
        // After "123" the cursor stands on the blank after the 3: the first
        // Backspace blanks that and steps back, the second blanks the 3.
        Case{"BackspaceOnce", {}, Script({"123", kBs, kEnterKey}), "   123", "  123", 0, 0},
        Case{"BackspaceTwice", {}, Script({"123", kBs, kBs, kEnterKey}), "    12", "   12", 0, 0},
        // A held 50 opens right-aligned with the cursor on position 2.
        Case{"ReenterAmount",
             {.remembered = "    50"},
             Script({"7", kEnterKey}),
             " 7  50",
             "7  50",
             0,
             0},
        Case{"LeaveUntouched",
             {.remembered = "    50"},
             Script({kEnterKey}),
             "    50",
             "   50",
             0,
             0},
        Case{"MinusRefusedInN2", {}, Script({"-5", kEnterKey}), "     5", "    5", 0, 1},
        // N3 takes a sign and is not right-aligned.
        Case{
            "MinusInN3", {"_      ", "N3"}, Script({"-500", kEnterKey}), " -500  ", "-500  ", 0, 0},
        Case{"OwnerUpperCased", kOwner, Script({"t", kEnterKey}), "T", "T", 0, 0},
        Case{"OwnerRefusesOthers", kOwner, Script({"x", kEnterKey}), " ", " ", 0, 1},
        Case{"EscRestoresStart",
             {.remembered = "    50"},
             Script({"99", kBs, Key::Char(kEsc)}),
             "    50",
             "   50",
             3,
             0},
        // Esc hands back the starting text as post-processed.
        Case{"EscPostProcessed",
             {kName, "", "U", "john"},
             Script({"x", Key::Char(kEsc)}),
             "JOHN                     ",
             "JOHN                     ",
             3,
             0},
        Case{"PastLastOverwrites", {}, Script({"1234567", kEnterKey}), " 12347", "12347", 0, 0},
        Case{"PhoneSeededUnchanged", kPhoneField, Script({kEnterKey}), "(555)-123-4567",
             "5551234567", 0, 0},
        Case{"PhoneHomeEnd", kPhoneField, Script({"9", X(kEnd), "8", X(kHome), "7", kEnterKey}),
             "(755)-123-4568", "7551234568", 0, 0},
        Case{"PhoneMovesOverPunctuation", kPhoneField,
             Script({X(kRight), X(kRight), X(kRight), "0", X(kLeft), X(kLeft), "1", kEnterKey}),
             "(551)-023-4567", "5510234567", 0, 0},
        // Neither arrow wraps round the field.
        Case{"LeftAtFirstStays",
             {},
             Script({"12", X(kLeft), X(kLeft), X(kLeft), "9", kEnterKey}),
             "    92",
             "   92",
             0,
             0},
        Case{"RightAtLastStays",
             {},
             Script({X(kEnd), X(kRight), "9", X(kLeft), "8", kEnterKey}),
             "    89",
             "   89",
             0,
             0},
        Case{"UnlistedExtendedKeysTone",
             {.remembered = "    50"},
             Script({X(kInsert), X(kDelete), X(kPageUp), X(kPageDown), Key::Ext(133), kEnterKey}),
             "    50",
             "   50",
             0,
             5},
        // rawText goes into the blank positions and wins over the remembered text.
        Case{"RawTextSeeds",
             {kPhone, "N", "", "(999)-999-9999", 1, "12"},
             Script({kEnterKey}),
             "(12 )-   -    ",
             "12        ",
             0,
             0},
        Case{"ScheduleAPageIgnoresRemembered",
             {.remembered = "    50", .page = 2},
             Script({kEnterKey}),
             "      ",
             "     ",
             0,
             0},
        Case{"AutoExitAtLast", {"  ", "LN", "", "", 1, "", 1}, Script({"a9"}), "a9", "a9", 0, 0},
        Case{"OptionZero",
             {"    ", "N", "0"},
             Script({"1", X(kRight), "2", kEnterKey}),
             "1020",
             "1020",
             0,
             0},
        // T trims both ends; the raw text follows the shortened result.
        Case{"OptionTrim",
             {"      ", "", "T"},
             Script({X(kRight), "ab", kEnterKey}),
             "ab",
             "ab",
             0,
             0},
        // U then L: the lower case wins.
        Case{"OptionsInOrder", {"   ", "", "LU"}, Script({"aB", kEnterKey}), "ab ", "ab ", 0, 0},
        // The empty kind: code page 437 173 and 168, the double quote and a
        // blank are taken; an accented letter and a control byte are not.
        Case{"EmptyKindSet",
             {"      ", ""},
             Script({"\xAD\xA8\" |\x82\x01", kEnterKey}),
             "\xAD\xA8\" | ",
             "\xAD\xA8\" | ",
             0,
             2},
        Case{"KindLLettersOnly", {"   ", "L"}, Script({"a1Z", kEnterKey}), "aZ ", "aZ ", 0, 1},
        Case{"KindNLLettersAndDigits",
             {"   ", "NL"},
             Script({"a1!", kEnterKey}),
             "a1 ",
             "a1 ",
             0,
             1},
        Case{"OtherKindIsTheSet", {" ", "01234"}, Script({"5", "3", kEnterKey}), "3", "3", 0, 1}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(EditField, TerminatingKeysAndTheirCodes) {
  const struct {
    Key key;
    int16_t action;
  } table[] = {{Key::Char(kEnter), 0},
               {X(kDown), 0},
               {Key::Char(kTab), 1},
               {X(kUp), 2},
               {X(kShiftTab), 2},
               {Key::Char(kEsc), 3},
               {X(kF5), 4},
               {X(kF7), 5},
               {X(kF8), 6},
               {X(kF6), 7},
               {X(kF10), 8},
               {X(kF1), 11},
               {X(kF2), 12},
               {X(kF3), 13},
               {X(kF4), 14},
               {X(kF9), 19}};
  for (const auto& row : table) {
    ScriptedConsole p;
    // A terminating key never stores a character, even into a field that
    // would take any byte.
    Outcome o = Edit(p, {" ", "\t\r\x1b"}, {row.key});
    EXPECT_EQ(o.action, row.action) << int(row.key.code);
    EXPECT_EQ(o.text, " ");
    EXPECT_EQ(o.tones, 0);
  }
}

TEST(EditField, EmptyTemplateDrawsNothing) {
  ScriptedConsole p;
  p.Type("1");
  const uint64_t before = p.Screen().version();
  ClientRecord rec;
  std::string raw = "kept", text = "old";
  int16_t action = 0;
  EditField(p, rec, {}, raw, text, "", "N2", "", 0, 1, 1, action);
  EXPECT_EQ(action, -1);
  EXPECT_EQ(text, "");
  EXPECT_EQ(raw, "kept");
  EXPECT_EQ(p.Screen().version(), before);
  EXPECT_EQ(p.pendingKeys(), 1u);
}

TEST(EditField, DrawsInCallersColoursWithCursorOnPosition) {
  ScriptedConsole p;
  TextScreen& s = p.Screen();
  s.SetColor(0, 7);
  struct Seen {
    int row, col;
    bool visible;
    std::string cells;
  };
  std::vector<Seen> seen;
  p.onReadKey = [&](ScriptedConsole& sp) {
    TextScreen& t = sp.Screen();
    seen.push_back({t.row(), t.col(), t.cursorVisible(), t.RowText(0, 5).substr(9, 6)});
  };
  Outcome o = Edit(p, {.remembered = "    50"}, Script({"7", kEnterKey}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].cells, "    50");
  EXPECT_EQ(seen[0].col, 11);  // position 2 of a field at column 10
  EXPECT_EQ(seen[0].row, 5);
  EXPECT_TRUE(seen[0].visible);
  EXPECT_EQ(seen[1].cells, " 7  50");
  EXPECT_EQ(seen[1].col, 12);
  for (int c = 10; c <= 15; ++c) EXPECT_EQ(s.at(0, 5, c).attr, MakeAttr(0, 7)) << c;
  EXPECT_EQ(s.at(0, 5, 9).attr, MakeAttr(7, 0));
  EXPECT_EQ(s.at(0, 5, 16).attr, MakeAttr(7, 0));
  EXPECT_EQ(s.RowText(0, 5).substr(9, 6), " 7  50");
  EXPECT_EQ(s.RowText(0, 6), std::string(80, ' '));  // no line end written
  EXPECT_TRUE(s.cursorVisible());
  EXPECT_EQ(s.fg(), 0);
  EXPECT_EQ(s.bg(), 7);
}

TEST(EditField, FinalDrawShowsRightAlignedAmount) {
  ScriptedConsole p;
  Edit(p, {}, Script({"12", kEnterKey}));
  EXPECT_EQ(p.Screen().RowText(0, 5).substr(9, 6), "    12");
}

TEST(EditField, RefusedKeyDoesNotRedraw) {
  ScriptedConsole p;
  std::vector<uint64_t> versions;
  p.onReadKey = [&](ScriptedConsole& sp) { versions.push_back(sp.Screen().version()); };
  Edit(p, {}, Script({"x", X(kDelete), kEnterKey}));
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(versions[1], versions[0]);
  EXPECT_EQ(versions[2], versions[0]);
  EXPECT_EQ(p.tones(), 2);
}

TEST(EditField, AutoExitOnlyAtTheLastPosition) {
  ScriptedConsole p;
  // Typing into the first of three positions does not end the edit; the
  // third does, leaving the rest of the script unread.
  Outcome o = Edit(p, {"   ", "N", "", "", 1, "", 1}, Script({"123", "4"}));
  EXPECT_EQ(o.text, "123");
  EXPECT_EQ(o.action, 0);
  EXPECT_EQ(p.pendingKeys(), 1u);
}

}  // namespace
}  // namespace est
