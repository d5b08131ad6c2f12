#include "record/client_record.h"

#include <limits>

namespace est {

namespace {

constexpr std::string_view kName25 = "                         ";
// One blank longer than kName25, so it does not compare equal to the name template.
constexpr std::string_view kBlank26 = "                          ";
constexpr std::string_view kPhone = "(   )-   -    ";
constexpr std::string_view kSsn = "   -  -    ";
constexpr std::string_view kAmount = "_     ";
constexpr std::string_view kBusiness = "_      ";

// The row follows from the number: field 1 is on row 2, field 5 on row 6.
constexpr FieldSpec Text(int k, std::string_view label, std::string_view tmpl,
                         std::string_view kind, std::string_view options) {
  return FieldSpec{k, k + 1, 55, tmpl, kind, options, ShownAs::kText, k + 1, 55, label};
}
// Shown again one column to the left of where it is typed: an amount edited at column 25 is shown
// from column 24.
constexpr FieldSpec Amount(int k, int row, int col, std::string_view label = {},
                           std::string_view tmpl = kAmount, std::string_view kind = "N2") {
  return FieldSpec{k, row, col, tmpl, kind, "", ShownAs::kAmount, row, col - 1, label};
}
constexpr FieldSpec Owner(int k, int row) {
  return FieldSpec{k, row, 46, " ", "TtSs", "U", ShownAs::kText, row, 46, {}};
}
// Row and column 0 mark a field the editor does not open; only the place where the count is shown
// is set.
constexpr FieldSpec Counter(int k, int row, std::string_view label) {
  return FieldSpec{k, 0, 0, {}, {}, {}, ShownAs::kCount, row, 75, label};
}
// Field 41 lands on row 3 and field 51 on row 13, typed at column 35 and shown from column 34.
constexpr FieldSpec ScheduleA(int k, std::string_view label) {
  return FieldSpec{k, k - 40 + 2, 35, kAmount, "N2", "", ShownAs::kAmount, k - 40 + 2, 34, label};
}

using namespace field;

// The position in the array is the field number, and entry 0 is the blank one FormField falls back
// on. The assertion below checks only the number of entries, so two swapped rows would still
// compile.
const FieldSpec kTable[] = {
    FieldSpec{},
    Text(ClientName, "Name", kName25, "", "U"),
    Text(ClientAddress, "Addr", kName25, "", "U"),
    Text(ClientCityStateZip, "CSZ", kName25, "", "U"),
    Text(ClientPhone, "Phone", kPhone, "N", ""),
    Text(ClientSsn, "SSN", kSsn, "N", ""),
    FieldSpec{FilingStatus, 0, 0, {}, {}, {}, ShownAs::kStatus, 8, 71, "Filing Status:"},
    FieldSpec{Blind65Count, 12, 75, " ", "01234", "", ShownAs::kCount, 12, 75,
              "Blind & 65+ Exemptions:"},
    Amount(W2Wages1, 2, 25, "Wages on  W-2 #1"),
    Amount(W2Withheld1, 2, 35),
    Owner(W2Owner1, 2),
    Amount(W2Wages2, 3, 25, "Wages on  W-2 #2"),
    Amount(W2Withheld2, 3, 35),
    Owner(W2Owner2, 3),
    Amount(W2Wages3, 4, 25, "Wages on  W-2 #3"),
    Amount(W2Withheld3, 4, 35),
    Owner(W2Owner3, 4),
    Amount(W2Wages4, 5, 25, "Wages on  W-2 #4"),
    Amount(W2Withheld4, 5, 35),
    Owner(W2Owner4, 5),
    Amount(OtherWages, 6, 25, "Other Wages"),
    Amount(OtherWagesWithheld, 6, 35),
    Owner(OtherWagesOwner, 6),
    // The business amount is typed from column 24 and may be negative.
    FieldSpec{BusinessIncome, 7, 24, kBusiness, "N3", "", ShownAs::kAmount, 7, 24,
              "Business Income/Loss"},
    Amount(BusinessWithheld, 7, 35),
    Owner(BusinessOwner, 7),
    Amount(OtherEarned, 8, 25, "Other Earned Income"),
    Amount(OtherEarnedWithheld, 8, 35),
    Owner(OtherEarnedOwner, 8),
    Amount(UnearnedIncome, 12, 25, "Unearned Inc / Unemp"),
    Amount(GainInterestDividends, 13, 25, "Taxable Gain/Int/Div"),
    Amount(GainInterestWithheld, 13, 35),
    Amount(IraDistributions, 14, 25, "IRA Distributions"),
    Amount(IraWithheld, 14, 35),
    Amount(EstimatedTaxPaid, 15, 35, "Estimated Taxes Paid"),
    FieldSpec{ChildBorn1993, 17, 36, " ", "YNyn", "U", ShownAs::kText, 17, 36,
              "Child Born in 93 Y/N"},
    Amount(ChildHealthInsurance, 18, 35, "Health Ins for Child"),
    Amount(DependentCarePaid, 19, 35, "Child/Dep Care Paid"),
    Counter(TotalDependents, 9, "Total Dependents:"),
    Counter(EicChildren, 10, "Total children for EIC:"),
    Counter(CareDependents, 11, "2441  Care  Dependents:"),
    ScheduleA(MedicalExpenses, "Medical Expenses"),
    ScheduleA(StateLocalTaxes, "State & Local Taxes"),
    ScheduleA(RealEstateTaxes, "Real Estate Taxes"),
    ScheduleA(OtherDeductibleTaxes, "Other Deductable Tax"),
    ScheduleA(MortgageInterest, "Mortg. Int & Pts"),
    ScheduleA(CharitableContributions, "Charitable Contribs."),
    ScheduleA(CasualtyTheftLoss, "Casualty/Theft Loss"),
    ScheduleA(MovingExpenses, "Moving Expenses"),
    ScheduleA(UnreimbursedEmployee, "Unreimb. Emp."),
    ScheduleA(OtherTwoPercentExpenses, "Other Exp Subj to 2%"),
    ScheduleA(MiscDeductions, "Misc Deductions"),
};
static_assert(std::size(kTable) == 52);

// The record's member names of the fields, each with what it holds in a
// few words (the batch tools list them).
constexpr struct {
  std::string_view name, meaning;
} kNames[] = {
    {"", ""},
    {"ClientName", "the client's name"},
    {"ClientAddress", "street address"},
    {"ClientCityStateZip", "city, state and ZIP"},
    {"ClientPhone", "telephone number"},
    {"ClientSsn", "social security number"},
    {"FilingStatus", "single/joint/separate/head/widow(er)"},
    {"Blind65Count", "boxes for age 65 or over and blindness"},
    {"W2Wages1", "wages on W-2 #1"},
    {"W2Withheld1", "tax withheld on W-2 #1"},
    {"W2Owner1", "whose W-2 #1: taxpayer or spouse"},
    {"W2Wages2", "wages on W-2 #2"},
    {"W2Withheld2", "tax withheld on W-2 #2"},
    {"W2Owner2", "whose W-2 #2: taxpayer or spouse"},
    {"W2Wages3", "wages on W-2 #3"},
    {"W2Withheld3", "tax withheld on W-2 #3"},
    {"W2Owner3", "whose W-2 #3: taxpayer or spouse"},
    {"W2Wages4", "wages on W-2 #4"},
    {"W2Withheld4", "tax withheld on W-2 #4"},
    {"W2Owner4", "whose W-2 #4: taxpayer or spouse"},
    {"OtherWages", "other wages"},
    {"OtherWagesWithheld", "tax withheld on other wages"},
    {"OtherWagesOwner", "whose other wages: taxpayer or spouse"},
    {"BusinessIncome", "business income, a loss negative"},
    {"BusinessWithheld", "tax withheld on business income"},
    {"BusinessOwner", "whose business: taxpayer or spouse"},
    {"OtherEarned", "other earned income"},
    {"OtherEarnedWithheld", "tax withheld on other earned income"},
    {"OtherEarnedOwner", "whose other earned: taxpayer or spouse"},
    {"UnearnedIncome", "unearned income and unemployment"},
    {"GainInterestDividends", "taxable gain, interest and dividends"},
    {"GainInterestWithheld", "tax withheld on gain/int./dividends"},
    {"IraDistributions", "IRA distributions"},
    {"IraWithheld", "tax withheld on IRA distributions"},
    {"EstimatedTaxPaid", "estimated taxes paid"},
    {"ChildBorn1993", "a child born in 1993: yes or no"},
    {"ChildHealthInsurance", "health insurance paid for a child"},
    {"DependentCarePaid", "child and dependent care paid"},
    {"TotalDependents", "dependents in all"},
    {"EicChildren", "children for the earned income credit"},
    {"CareDependents", "dependents for the child care credit"},
    {"MedicalExpenses", "Schedule A: medical expenses"},
    {"StateLocalTaxes", "Schedule A: state and local taxes"},
    {"RealEstateTaxes", "Schedule A: real estate taxes"},
    {"OtherDeductibleTaxes", "Schedule A: other deductible taxes"},
    {"MortgageInterest", "Schedule A: mortgage interest, points"},
    {"CharitableContributions", "Schedule A: charitable contributions"},
    {"CasualtyTheftLoss", "Schedule A: casualty and theft losses"},
    {"MovingExpenses", "Schedule A: moving expenses"},
    {"UnreimbursedEmployee", "Schedule A: unreimbursed job expenses"},
    {"OtherTwoPercentExpenses", "Schedule A: other expenses, 2% floor"},
    {"MiscDeductions", "Schedule A: miscellaneous deductions"},
    {"TotalAllowable", ""},
};
static_assert(std::size(kNames) == 53);

constexpr struct {
  char code;
  std::string_view label;
} kStatuses[] = {
    {'S', "Single  "}, {'M', "MF/Joint"}, {'P', "MF/Sep  "}, {'H', "H/H     "}, {'Q', "Qual/Wid"}};

}  // namespace

std::string_view field::Name(int k) {
  return (k >= 0 && k <= 52) ? kNames[k].name : std::string_view{};
}
std::string_view field::Meaning(int k) {
  return (k >= 0 && k <= 52) ? kNames[k].meaning : std::string_view{};
}

// A number outside 1 to 51 gives the blank entry 0, so the reference is valid for every k.
const FieldSpec& FormField(int k) { return kTable[(k >= 1 && k <= 51) ? k : 0]; }

// Leaves out 6 and 38 to 40, which change by function keys, and the Schedule A fields from 41 on.
bool IsEditedMainField(int k) { return (k >= 1 && k <= 5) || (k >= 7 && k <= 37); }

void InitialiseRecord(ClientRecord& rec) {
  rec = ClientRecord{};
  rec.fieldText[field::FilingStatus] = 'S';
  for (int k : field::kOwnerFlags) rec.fieldText[k] = 'T';
}

// A field left blank gets its remembered text back; any other text becomes the remembered one. For
// fields 1 to 5 blank means exactly the template, so an untouched phone pattern counts as blank.
// The single-blank test then serves the one-character fields: with "S" remembered, an owner flag
// left as " " becomes "S" again.
void RememberAfterEdit(ClientRecord& rec, int k) {
  if (k < 1 || k > 51) return;
  std::string& text = rec.fieldText[k];
  std::string& remembered = rec.rememberedText[k];
  if (k <= 5) {
    if (text == FormField(k).tmpl)
      text = remembered;
    else
      remembered = text;
  }
  if (text == " ")
    text = remembered;
  else
    remembered = text;
}

void EraseField(ClientRecord& rec, int k) {
  if (k < 1 || k > 51) return;
  rec.fieldValue[k] = 0;
  // Otherwise RememberAfterEdit would bring the old text back once the field is left blank.
  rec.rememberedText[k].clear();
  if (k <= 5) {
    rec.rememberedText[k] = std::string(kName25);
    rec.fieldText[k] = std::string(kName25);
  }
}

void ResetRecord(ClientRecord& rec) {
  for (int k = 1; k <= 51; ++k) {
    rec.fieldValue[k] = 0;
    rec.rememberedText[k] = std::string(kBlank26);
    rec.fieldText[k].clear();
    if (k < 6) rec.fieldText[k] = std::string(kBlank26);
    if (field::IsOwnerFlag(k) || k == field::ChildBorn1993) rec.rememberedText[k].clear();
  }
  rec.fieldText[field::FilingStatus] = 'S';
  for (int k = 41; k <= 52; ++k) rec.allowable[k] = 0;
}

// Blanks are skipped between digits too, so "- 1 234" gives -1234. "12.50" gives 12, and an amount
// template gives 0 because its "_" stops the reading at once.
int32_t TextToNumber(std::string_view text) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  skipBlanks();
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Capping after each digit keeps the next multiplication by ten well inside int64, however
    // long the text is. The lowest result is -2147483647.
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// A text that reads as 0 leaves the earlier number standing, so a value cannot be set to zero this
// way. The index is not checked here; k must lie within the record's arrays.
void TakeNumberFromText(ClientRecord& rec, int k) {
  int32_t v = TextToNumber(rec.fieldText[k]);
  if (v != 0) rec.fieldValue[k] = v;
}

void TakeShownField(ClientRecord& rec, int k) {
  if (k < 1 || k > field::kLastMainField) return;
  std::string& text = rec.fieldText[k];
  // So that every row of earnings counts for someone.
  auto defaultWhenEmpty = [&text](char value) {
    if (text.empty() || text == " ") text = value;
  };
  switch (FormField(k).shown) {
    case ShownAs::kText:
      if (field::IsOwnerFlag(k)) defaultWhenEmpty('T');
      if (k == field::ChildBorn1993) defaultWhenEmpty('N');
      if (k <= field::ClientSsn) rec.identityCopy[k] = text;
      break;
    case ShownAs::kCount:
    case ShownAs::kAmount:
      TakeNumberFromText(rec, k);
      break;
    case ShownAs::kStatus:
      break;
  }
}

bool CycleFilingStatus(ClientRecord& rec) {
  std::string& code = rec.fieldText[field::FilingStatus];
  constexpr std::string_view kOrder = kFilingStatusCodes;
  if (code.size() != 1) return false;
  size_t at = kOrder.find(code[0]);
  if (at == std::string_view::npos) return false;
  code = std::string(1, kOrder[(at + 1) % kOrder.size()]);
  return true;
}

char StartCode(int k) {
  if (k == field::FilingStatus) return kFilingStatusCodes[0];
  if (field::IsOwnerFlag(k)) return 'T';
  if (k == field::ChildBorn1993) return 'N';
  return 0;
}

// Every number other than TotalDependents gets 2, so callers must pass only counter fields.
int CounterLimit(int k) { return k == field::TotalDependents ? 9 : 2; }

// With a limit of 2 the values run 0, 1, 2, 0.
void StepCounter(ClientRecord& rec, int k) {
  int32_t& v = rec.fieldValue[k];
  v = v + 1;
  if (v > CounterLimit(k)) v = 0;
}

// The view points at constant text, so it stays valid after the record changes.
std::string_view StatusLabel(std::string_view code) {
  if (code.size() == 1)
    for (const auto& s : kStatuses)
      if (s.code == code[0]) return s.label;
  return {};
}

}  // namespace est
