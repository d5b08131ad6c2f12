#include "estimate/refresh_amounts.h"

#include "estimate/estimate.h"
#include "textout/colour_scheme.h"
#include "textout/textout.h"

namespace est {

namespace {

void ShowField(TextScreen& s, ClientRecord& rec, int k) {
  TakeShownField(rec, k);
  const FieldSpec& entry = FormField(k);
  s.Locate(entry.shownRow, entry.shownCol);
  switch (entry.shown) {
    case ShownAs::kText:
      s.WriteLine(rec.fieldText[k]);
      break;
    case ShownAs::kStatus:
      // The label of the previous pass; the caller shows the new one.
      UseColour(s, Colour::kFilingStatus);
      s.WriteLine(rec.statusText);
      UseColour(s, Colour::kPlain);
      break;
    case ShownAs::kCount:
      s.WriteLine(PictureFormat("#", {rec.fieldValue[k]}));
      break;
    case ShownAs::kAmount:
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
