// The record rules: start values, text to number, remembered text, erase,
// new record, filing status and counters, and the unusual rows of the form
// field table.
#include <gtest/gtest.h>

#include "record/client_record.h"

namespace est {
namespace {

const std::string k25(25, ' ');
const std::string k26(26, ' ');

TEST(ClientRecord, StartValues) {
  ClientRecord rec;
  rec.fieldValue[8] = 7;
  rec.statusText = "MF/Joint";
  InitialiseRecord(rec);
  for (int k = 1; k <= 51; ++k) {
    std::string expected = k == field::FilingStatus ? "S" : field::IsOwnerFlag(k) ? "T" : "";
    EXPECT_EQ(rec.fieldText[k], expected) << k;
    EXPECT_EQ(rec.rememberedText[k], "") << k;
    EXPECT_EQ(rec.fieldValue[k], 0) << k;
  }
  EXPECT_EQ(rec.statusText, "");
}

TEST(TextToNumber, ReadsLikeTheFormDoes) {
  const struct {
    std::string_view text;
    int32_t value;
  } cases[] = {
      {"", 0},
      {"      ", 0},
      {"   500", 500},
      {" 7  50", 750},
      {"-2500 ", -2500},
      {"  -123", -123},
      {"- 5", -5},
      {"5-3", 5},
      {"12a3", 12},
      {"(   )-   -    ", 0},
      {"-", 0},
      {"00000", 0},
      {"99999999999", 2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextToNumber, OnlyANonZeroReadingReplacesTheNumber) {
  ClientRecord rec;
  rec.fieldValue[8] = 500;
  for (std::string_view text : {"      ", "     0", "00000", ""}) {
    rec.fieldText[8] = text;
    TakeNumberFromText(rec, 8);
    EXPECT_EQ(rec.fieldValue[8], 500) << '"' << text << '"';
  }
  rec.fieldText[8] = "    75";
  TakeNumberFromText(rec, 8);
  EXPECT_EQ(rec.fieldValue[8], 75);
}

TEST(RememberAfterEdit, Rules) {
  const struct {
    int k;
    std::string text, remembered;  // before
    std::string textAfter, rememberedAfter;
  } cases[] = {
      // Identity fields: their blank template brings the remembered text back.
      {1, k25, "SMITH" + std::string(20, ' '), "SMITH" + std::string(20, ' '),
       "SMITH" + std::string(20, ' ')},
      {1, "JONES", "SMITH", "JONES", "JONES"},
      {4, "(   )-   -    ", "(555)-123-4567", "(555)-123-4567", "(555)-123-4567"},
      {5, "   -  -    ", "", "", ""},
      // An erased phone holds 25 blanks, not its template: it stays erased.
      {4, k25, "", k25, k25},
      // One-character fields: one blank brings the remembered text back.
      {10, " ", "S", "S", "S"},
      {10, " ", "", "", ""},
      {10, "S", "T", "S", "S"},
      {35, " ", "Y", "Y", "Y"},
      {7, " ", "3", "3", "3"},
      // An amount's text is remembered even when blank.
      {8, "      ", "   500", "      ", "      "},
      // Positions that are not edited.
      {6, "M", "S", "M", "M"},
      {38, "", k26, "", ""},
  };
  for (const auto& c : cases) {
    ClientRecord rec;
    rec.fieldText[c.k] = c.text;
    rec.rememberedText[c.k] = c.remembered;
    RememberAfterEdit(rec, c.k);
    EXPECT_EQ(rec.fieldText[c.k], c.textAfter) << "field " << c.k << " text '" << c.text << "'";
    EXPECT_EQ(rec.rememberedText[c.k], c.rememberedAfter)
        << "field " << c.k << " text '" << c.text << "'";
  }
}

TEST(EraseField, ClearsTheNumberAndTheRememberedText) {
  ClientRecord rec;
  InitialiseRecord(rec);
  for (int k : {1, 4, 8, 10, 23, 35}) {
    rec.fieldText[k] = "XYZ";
    rec.rememberedText[k] = "XYZ";
    rec.fieldValue[k] = 123;
    EraseField(rec, k);
    EXPECT_EQ(rec.fieldValue[k], 0) << k;
    if (k <= 5) {
      EXPECT_EQ(rec.fieldText[k], k25) << k;
      EXPECT_EQ(rec.rememberedText[k], k25) << k;
    } else {
      // The editor does not start from the text; it is left as it was.
      EXPECT_EQ(rec.fieldText[k], "XYZ") << k;
      EXPECT_EQ(rec.rememberedText[k], "") << k;
    }
  }
}

TEST(ResetRecord, NewRecordInPlace) {
  ClientRecord rec;
  InitialiseRecord(rec);
  for (int k = 1; k <= 52; ++k) {
    rec.fieldText[k] = "OLD";
    rec.rememberedText[k] = "OLD";
    rec.fieldValue[k] = 9;
    rec.allowable[k] = 9;
  }
  rec.fieldText[field::FilingStatus] = "Q";
  ResetRecord(rec);
  for (int k = 1; k <= 51; ++k) {
    EXPECT_EQ(rec.fieldValue[k], 0) << k;
    std::string text = k < 6 ? k26 : k == field::FilingStatus ? "S" : "";
    EXPECT_EQ(rec.fieldText[k], text) << k;
    bool emptyRemembered = field::IsOwnerFlag(k) || k == field::ChildBorn1993;
    EXPECT_EQ(rec.rememberedText[k], emptyRemembered ? "" : k26) << k;
  }
  for (int k = 41; k <= 52; ++k) EXPECT_EQ(rec.allowable[k], 0) << k;
}

TEST(FilingStatus, CyclesAndLabels) {
  ClientRecord rec;
  InitialiseRecord(rec);
  std::string seen;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(CycleFilingStatus(rec));
    seen += rec.fieldText[field::FilingStatus];
  }
  EXPECT_EQ(seen, "MPHQS");
  for (std::string_view odd : {"", "X", "SS", "s"}) {
    rec.fieldText[field::FilingStatus] = odd;
    EXPECT_FALSE(CycleFilingStatus(rec));
    EXPECT_EQ(rec.fieldText[field::FilingStatus], odd);
  }
  EXPECT_EQ(StatusLabel("S"), "Single  ");
  EXPECT_EQ(StatusLabel("M"), "MF/Joint");
  EXPECT_EQ(StatusLabel("P"), "MF/Sep  ");
  EXPECT_EQ(StatusLabel("H"), "H/H     ");
  EXPECT_EQ(StatusLabel("Q"), "Qual/Wid");
  EXPECT_EQ(StatusLabel("X"), "");
}

TEST(StepCounter, WrapsPastTheLimit) {
  const struct {
    int k;
    std::vector<int> steps;
  } cases[] = {
      {field::TotalDependents, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
      {field::EicChildren, {1, 2, 0}},
      {field::CareDependents, {1, 2, 0}},
  };
  for (const auto& c : cases) {
    ClientRecord rec;
    std::vector<int> seen;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      StepCounter(rec, c.k);
      seen.push_back(rec.fieldValue[c.k]);
    }
    EXPECT_EQ(seen, c.steps) << c.k;
  }
}

// The rows of the table that differ from their neighbours.
TEST(FieldTable, UnusualRows) {
  const struct {
    int k, row, col;
    std::string_view tmpl, kind, options;
    ShownAs shown;
    int shownRow, shownCol;
  } cases[] = {
      {1, 2, 55, "                         ", "", "U", ShownAs::kText, 2, 55},
      {4, 5, 55, "(   )-   -    ", "N", "", ShownAs::kText, 5, 55},
      {5, 6, 55, "   -  -    ", "N", "", ShownAs::kText, 6, 55},
      {6, 0, 0, "", "", "", ShownAs::kStatus, 8, 71},
      {7, 12, 75, " ", "01234", "", ShownAs::kCount, 12, 75},
      {8, 2, 25, "_     ", "N2", "", ShownAs::kAmount, 2, 24},
      {9, 2, 35, "_     ", "N2", "", ShownAs::kAmount, 2, 34},
      {10, 2, 46, " ", "TtSs", "U", ShownAs::kText, 2, 46},
      {23, 7, 24, "_      ", "N3", "", ShownAs::kAmount, 7, 24},
      {28, 8, 46, " ", "TtSs", "U", ShownAs::kText, 8, 46},
      {29, 12, 25, "_     ", "N2", "", ShownAs::kAmount, 12, 24},
      {34, 15, 35, "_     ", "N2", "", ShownAs::kAmount, 15, 34},
      {35, 17, 36, " ", "YNyn", "U", ShownAs::kText, 17, 36},
      {37, 19, 35, "_     ", "N2", "", ShownAs::kAmount, 19, 34},
      {38, 0, 0, "", "", "", ShownAs::kCount, 9, 75},
      {40, 0, 0, "", "", "", ShownAs::kCount, 11, 75},
      {41, 3, 35, "_     ", "N2", "", ShownAs::kAmount, 3, 34},
      {51, 13, 35, "_     ", "N2", "", ShownAs::kAmount, 13, 34},
  };
  for (const auto& c : cases) {
    const FieldSpec& s = FormField(c.k);
    EXPECT_EQ(s.number, c.k);
    EXPECT_EQ(s.row, c.row) << c.k;
    EXPECT_EQ(s.col, c.col) << c.k;
    EXPECT_EQ(s.tmpl, c.tmpl) << c.k;
    EXPECT_EQ(s.kind, c.kind) << c.k;
    EXPECT_EQ(s.options, c.options) << c.k;
    EXPECT_EQ(s.shown, c.shown) << c.k;
    EXPECT_EQ(s.shownRow, c.shownRow) << c.k;
    EXPECT_EQ(s.shownCol, c.shownCol) << c.k;
  }
  for (int k = 1; k <= 40; ++k) EXPECT_EQ(IsEditedMainField(k), k != 6 && k < 38) << k;
}

}  // namespace
}  // namespace est
