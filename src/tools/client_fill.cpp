#include "tools/client_fill.h"

#include <charconv>

#include "estimate/estimate.h"
#include "record/field_edit.h"

namespace est {

namespace {

using namespace field;

// The widest text the record holds: the blanks of a new record (F9).
constexpr size_t kWidestText = 26;

// How a field is entered and left: the remembered text it starts from, and
// what is typed into it, either characters into its blank positions in
// order or a text laid over the template position by position.
struct Entry {
  std::string remembered;
  std::string typed;
  std::string laid;
};

std::string Refused(int k, char c) {
  // The message is made printable where it is shown.
  return "column " + std::string(Name(k)) + ": the field does not take '" + std::string(1, c) + "'";
}

// The entry of an identity text, or why it cannot be made. Blanks only are
// the record's own (what F6 and F9 leave, or nothing at all): nothing was
// typed, and the field goes back to them when it is left, as the keyed
// form's did. A text as wide as the template with the template's
// punctuation in place is laid as it stands; any other is typed character
// by character, passing over blanks where the field refuses them. A text
// that holds the template's punctuation elsewhere is refused.
std::string IdentityEntry(int k, std::string_view text, Entry& entry) {
  const FieldSpec& tableRow = FormField(k);
  const std::string_view tmpl = tableRow.tmpl;
  const std::string permitted = PermittedCharacters(tableRow.kind);
  auto takes = [&](char c) { return permitted.find(c) != std::string::npos; };
  if (text.find_first_not_of(' ') == std::string_view::npos && text.size() <= kWidestText) {
    entry.remembered = text;
    return "";
  }
  bool held = text.size() == tmpl.size();
  for (size_t i = 1; held && i <= tmpl.size(); ++i)
    held = IsBlankPosition(tmpl, i) || text[i - 1] == tmpl[i - 1];
  if (held) {
    for (size_t i = 1; i <= tmpl.size(); ++i)
      if (IsBlankPosition(tmpl, i) && text[i - 1] != ' ' && !takes(text[i - 1]))
        return Refused(k, text[i - 1]);
    entry.laid = text;
    return "";
  }
  size_t positions = 0;
  for (size_t i = 1; i <= tmpl.size(); ++i) positions += IsBlankPosition(tmpl, i) ? 1 : 0;
  for (char c : text.substr(0, text.find_last_not_of(' ') + 1)) {
    if (takes(c)) {
      entry.typed.push_back(c);
    } else if (c != ' ' && tmpl.find(c) != std::string_view::npos) {
      // The template's own punctuation somewhere else than the form puts it
      // (12-345-6789 for a social security number): which digit belongs
      // where would be a guess.
      std::string layout(tmpl);
      for (char& t : layout)
        if (t == ' ') t = '#';
      return "column " + std::string(Name(k)) + ": '" + std::string(text) +
             "' is not laid out as the form holds it (" + layout + ") nor typed as digits alone";
    } else if (c != ' ') {
      return Refused(k, c);
    }
  }
  if (entry.typed.size() > positions)
    return "column " + std::string(Name(k)) + ": longer than the field's " +
           std::to_string(positions) + " characters";
  return "";
}

// What the operator types for any other field: a code other than the one
// the form gives a field left blank, a number other than 0.
Entry ValueEntry(const ClientRow& row, int k) {
  Entry entry;
  const std::string& code = row.inputs.fieldText[k];
  if (IsOwnerFlag(k)) {
    if (code != "T") entry.typed = code;
  } else if (k == ChildBorn1993) {
    if (code != "N") entry.typed = code;
  } else if (const int32_t v = row.inputs.fieldValue[k]; v != 0) {
    char digits[16];
    entry.typed.assign(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  }
  return entry;
}

// The field's text as the editor leaves it: the entry typed into the field
// that starts from its remembered text, then post-processed.
std::string Edited(const FieldSpec& tableRow, const Entry& entry) {
  std::string work =
      StartingWork(tableRow.tmpl, entry.typed, entry.laid.empty() ? entry.remembered : entry.laid);
  return PostProcessEdit(work, tableRow.tmpl, tableRow.kind, tableRow.options);
}

// An entry that the editor would not take as it is: a character the field
// refuses, or more than it has positions for. The row's checks keep every
// value within its field; this holds them to it.
bool Fits(const FieldSpec& tableRow, const Entry& entry) {
  const std::string permitted = PermittedCharacters(tableRow.kind);
  size_t positions = 0;
  for (size_t i = 1; i <= tableRow.tmpl.size(); ++i) positions += IsBlankPosition(tableRow.tmpl, i);
  return entry.typed.size() <= positions &&
         entry.typed.find_first_not_of(permitted) == std::string::npos;
}

}  // namespace

std::string CheckIdentityTexts(const ClientRow& row) {
  for (int k = ClientName; k <= ClientSsn; ++k) {
    Entry entry;
    const std::string why = IdentityEntry(k, row.identity[k], entry);
    if (!why.empty()) return why;
  }
  return "";
}

std::string FillAsKeyed(const ClientRow& row, ClientRecord& rec) {
  InitialiseRecord(rec);
  // One pass of the main loop over positions 1 to 41, as Enter takes it.
  for (int k = 1; k <= kLastMainField + 1; ++k) {
    if (IsEditedMainField(k)) {
      Entry entry;
      if (k <= ClientSsn) {
        const std::string why = IdentityEntry(k, row.identity[k], entry);
        if (!why.empty()) return why;
      } else {
        entry = ValueEntry(row, k);
      }
      const FieldSpec& tableRow = FormField(k);
      if (!Fits(tableRow, entry)) return "a value the form refused";
      rec.rememberedText[k] = entry.remembered;
      rec.fieldText[k] = Edited(tableRow, entry);
    }
    RememberAfterEdit(rec, k);
    TakeShownField(rec, k);
  }
  // F1 and F2 to F4 step these; the steps end where the row says.
  rec.fieldText[FilingStatus] = row.inputs.fieldText[FilingStatus];
  for (int k = TotalDependents; k <= CareDependents; ++k)
    rec.fieldValue[k] = row.inputs.fieldValue[k];
  ComputeEstimate(rec);
  // The Schedule A page: every line typed or passed, each taken as the page
  // takes it. The page offers no remembered text.
  ComputeScheduleA(rec);
  for (int k = kFirstScheduleA; k <= kLastScheduleA; ++k) {
    const FieldSpec& tableRow = FormField(k);
    const Entry entry = ValueEntry(row, k);
    if (!Fits(tableRow, entry)) return "a value the form refused";
    rec.fieldText[k] = Edited(tableRow, entry);
    TakeScheduleALine(rec, k - kFirstScheduleA + 1);
  }
  // The form's restart: every field taken as shown, the estimate computed.
  for (int k = 1; k <= kLastMainField; ++k) TakeShownField(rec, k);
  ComputeEstimate(rec);
  return "";
}

}  // namespace est
