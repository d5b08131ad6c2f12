// The one client record: per-field texts, remembered texts and numbers, the
// Schedule A allowable amounts, the filing status label, the identity copies
// and the estimate results; the form field table; and the record operations.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "record/estimate_results.h"

namespace est {

namespace field {
enum : int {
  ClientName = 1,
  ClientAddress,
  ClientCityStateZip,
  ClientPhone,
  ClientSsn,
  FilingStatus,  // 6, not edited (F1)
  Blind65Count,
  W2Wages1,  // 8
  W2Withheld1,
  W2Owner1,
  W2Wages2,  // 11
  W2Withheld2,
  W2Owner2,
  W2Wages3,  // 14
  W2Withheld3,
  W2Owner3,
  W2Wages4,  // 17
  W2Withheld4,
  W2Owner4,
  OtherWages,  // 20
  OtherWagesWithheld,
  OtherWagesOwner,
  BusinessIncome,  // 23
  BusinessWithheld,
  BusinessOwner,
  OtherEarned,  // 26
  OtherEarnedWithheld,
  OtherEarnedOwner,
  UnearnedIncome,  // 29
  GainInterestDividends,
  GainInterestWithheld,
  IraDistributions,
  IraWithheld,
  EstimatedTaxPaid,  // 34
  ChildBorn1993,
  ChildHealthInsurance,
  DependentCarePaid,  // 37
  TotalDependents,    // 38, F2
  EicChildren,        // 39, F3
  CareDependents,     // 40, F4
  MedicalExpenses,    // 41
  StateLocalTaxes,
  RealEstateTaxes,
  OtherDeductibleTaxes,
  MortgageInterest,
  CharitableContributions,
  CasualtyTheftLoss,  // 47
  MovingExpenses,
  UnreimbursedEmployee,  // 49
  OtherTwoPercentExpenses,
  MiscDeductions,  // 51
  TotalAllowable,  // 52: allowable[52]; fieldValue[52] is the claimed total
};
inline constexpr int kLastMainField = 40;
inline constexpr int kFirstScheduleA = 41;
inline constexpr int kLastScheduleA = 51;
inline constexpr int kOwnerFlags[] = {W2Owner1,        W2Owner2,      W2Owner3,        W2Owner4,
                                      OtherWagesOwner, BusinessOwner, OtherEarnedOwner};
// Earning amounts and their withholding, row by row (rows 2 to 8 of the form).
inline constexpr int kEarnings[] = {W2Wages1,   W2Wages2,       W2Wages3,   W2Wages4,
                                    OtherWages, BusinessIncome, OtherEarned};
inline constexpr int kEarningsWithheld[] = {
    W2Withheld1,        W2Withheld2,      W2Withheld3,        W2Withheld4,
    OtherWagesWithheld, BusinessWithheld, OtherEarnedWithheld};
constexpr bool IsOwnerFlag(int k) {
  for (int f : kOwnerFlags)
    if (f == k) return true;
  return false;
}
// The record's member names of the fields, "" for 0 and above 52.
std::string_view Name(int k);
}  // namespace field

// How a field is shown again after it is left.
enum class ShownAs { kText, kStatus, kCount, kAmount };

// One row of the form field table (fields 1 to 51).
struct FieldSpec {
  int number = 0;
  int row = 0;  // where it is edited (0: not edited with the editor)
  int col = 0;
  std::string_view tmpl;  // editor template; empty for fields not edited
  std::string_view kind;
  std::string_view options;
  ShownAs shown = ShownAs::kText;
  int shownRow = 0;
  int shownCol = 0;
  std::string_view label;  // drawn by the screens, padded to its place
};
const FieldSpec& FormField(int k);  // 1..51
bool IsEditedMainField(int k);      // 1-5, 7-37

struct ClientRecord {
  static constexpr int kSize = 53;  // indices 1..52 used
  std::array<std::string, kSize> fieldText{};
  std::array<std::string, kSize> rememberedText{};
  std::array<int32_t, kSize> fieldValue{};
  std::array<int32_t, kSize> allowable{};  // 41..52
  std::string statusText;
  std::array<std::string, 6> identityCopy{};  // 1..5
  EstimateResults results;
};

// The state at program start: all empty and 0, filing status "S", the seven
// owner flags "T".
void InitialiseRecord(ClientRecord& rec);
// The remembered-text rule, applied after the main loop has passed field k.
void RememberAfterEdit(ClientRecord& rec, int k);
// F6 on the main form.
void EraseField(ClientRecord& rec, int k);
// F9: a new record, in place.
void ResetRecord(ClientRecord& rec);
// The numeric value of a field text: blanks ignored, a leading "-" negates,
// reading stops at the first other character. Saturates at the int32 range.
int32_t TextToNumber(std::string_view text);
// fieldValue[k] := the text's value, only when that value is not zero.
void TakeNumberFromText(ClientRecord& rec, int k);
// The filing status codes, in the order F1 steps them.
inline constexpr std::string_view kFilingStatusCodes = "SMPHQ";
// What showing main form field k again after it is left does to the record:
// an owner flag left empty (or one blank) becomes "T" and the Y/N field "N",
// an amount or count takes its number from its text, and an identity text
// is copied as shown, for the printed estimate.
void TakeShownField(ClientRecord& rec, int k);
// F1: S, M, P, H, Q, S. Returns false (and changes nothing) for any other code.
bool CycleFilingStatus(ClientRecord& rec);
// The code that a new client's field k holds or, left empty, is shown with:
// 'S' for the filing status, 'T' for an owner flag, 'N' for the Y/N field;
// 0 for any other field.
char StartCode(int k);
// F2-F4 on fields 38 (limit 9), 39 and 40 (limit 2): +1, past the limit 0.
void StepCounter(ClientRecord& rec, int k);
int CounterLimit(int k);
// The 8-character label of a filing status code; "" for an unknown code.
std::string_view StatusLabel(std::string_view code);

}  // namespace est
