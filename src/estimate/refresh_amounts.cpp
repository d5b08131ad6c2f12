#include "estimate/refresh_amounts.h"

#include "estimate/estimate.h"
#include "textout/colour_scheme.h"
#include "textout/textout.h"

namespace est {

namespace {

// An owner flag or the Y/N field that was left empty (or with one blank)
// takes its default, so that every row counts for someone.
void DefaultWhenEmpty(std::string& text, const char* value) {
  if (text.empty() || text == " ") text = value;
}

void ShowField(TextScreen& s, ClientRecord& rec, int k) {
  const FieldSpec& entry = FormField(k);
  std::string& text = rec.fieldText[k];
  switch (entry.shown) {
    case ShownAs::kText:
      if (field::IsOwnerFlag(k)) DefaultWhenEmpty(text, "T");
      if (k == field::ChildBorn1993) DefaultWhenEmpty(text, "N");
      s.Locate(entry.shownRow, entry.shownCol);
      s.WriteLine(text);
      if (k <= field::ClientSsn) rec.identityCopy[k] = text;
      break;
    case ShownAs::kStatus:
      // The label of the previous pass; the caller shows the new one.
      UseColour(s, Colour::kFilingStatus);
      s.Locate(entry.shownRow, entry.shownCol);
      s.WriteLine(rec.statusText);
      UseColour(s, Colour::kPlain);
      break;
    case ShownAs::kCount:
      TakeNumberFromText(rec, k);
      s.Locate(entry.shownRow, entry.shownCol);
      s.WriteLine(PictureFormat("#", {rec.fieldValue[k]}));
      break;
    case ShownAs::kAmount:
      TakeNumberFromText(rec, k);
      s.Locate(entry.shownRow, entry.shownCol);
      s.WriteLine(PictureFormat("###,###.##", {rec.fieldValue[k]}));
      break;
  }
}

}  // namespace

void ComputeAndShowEstimate(TextScreen& screen, ClientRecord& rec) {
  ComputeEstimate(rec);
  ShowEstimate(screen, rec);
}

void RefreshAmounts(TextScreen& s, ClientRecord& rec, int field) {
  UseColour(s, Colour::kValue);
  if (field >= 1 && field <= field::kLastMainField) ShowField(s, rec, field);
  UseColour(s, Colour::kFieldEditing);
  ComputeAndShowEstimate(s, rec);
}

}  // namespace est
