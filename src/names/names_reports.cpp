#include "names/names_reports.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace est {

namespace {

constexpr size_t kLabelWidth = 23;
constexpr int kLabelColumns[] = {3, 30, 57};

constexpr std::string_view kAmounts = "###,###.##   ###,###.##";

}  // namespace

void WritePlainExport(NamesReader& names, OutputChannel& out) {
  while (const NameRecord* r = names.Next())
    out.ZoneLine({r->name, r->address, r->cityStateZip, r->phone, r->ssn, r->totalIncome,
                  r->netBalance, r->date});
}

void WriteLinesExport(NamesReader& names, OutputChannel& out) {
  while (const NameRecord* r = names.Next()) {
    for (const std::string_view* text :
         {&r->name, &r->address, &r->cityStateZip, &r->phone, &r->ssn}) {
      out.Text(*text);
      out.LineEnd();
    }
    out.Number(r->totalIncome);
    out.LineEnd();
    out.Number(r->netBalance);
    out.LineEnd();
    out.Text(r->date);
    out.LineEnd();
  }
}

void WriteNamesReport(NamesReader& names, OutputChannel& out) {
  out.LineEnd();
  out.LineEnd();
  out.LineEnd();
  for (std::string_view heading :
       {"  Name                    Address                    Phone           ORW Date",
        "     SSN                                               Income $       Tax Due $",
        "------------------------- -------------------------- --------------- ----------"}) {
    out.Text(heading);
    out.LineEnd();
  }
  out.LineEnd();
  while (const NameRecord* r = names.Next()) {
    // Each line's texts as one step where they can be (TextsAt), else one
    // by one: 1.15 times as quick on a million records
    // (bench/names_export.sh, bench/ab.sh).
    if (!out.TextsAt({{1, r->name}, {27, r->address}, {54, r->phone}, {70, r->date}})) {
      out.Text(r->name);
      out.TabTo(27);
      out.Text(r->address);
      out.TabTo(54);
      out.Text(r->phone);
      out.TabTo(70);
      out.Text(r->date);
    }
    out.LineEnd();
    if (!out.TextsAt({{3, r->ssn}, {27, r->cityStateZip}})) {
      out.Text("  ");
      out.Text(r->ssn);
      out.TabTo(27);
      out.Text(r->cityStateZip);
    }
    out.TabTo(57);
    out.Picture(kAmounts, {r->totalIncome, r->netBalance});
    out.LineEnd();
    out.LineEnd();
  }
  out.FormFeedLine();
}

void WriteLabels(NamesReader& names, OutputChannel& out) {
  out.LineEnd();
  // The three printed lines of a row, one text per label column; the texts
  // are copied (into fixed room: a label's text is cut to its width anyway)
  // because the reader reuses its record.
  struct LabelText {
    char text[kLabelWidth];
    size_t size = 0;
    void Assign(std::string_view from) {
      size = std::min(from.size(), kLabelWidth);
      std::memcpy(text, from.data(), size);
    }
    std::string_view View() const { return {text, size}; }
  };
  std::array<std::array<LabelText, 3>, 3> row;
  while (names.HasRecord()) {
    for (auto& line : row)
      for (auto& text : line) text.size = 0;
    for (int c = 0; c < 3 && names.HasRecord(); ++c) {
      const NameRecord* r = names.Next();
      row[0][c].Assign(r->name);
      row[1][c].Assign(r->address);
      row[2][c].Assign(r->cityStateZip);
    }
    for (const auto& line : row) {
      if (!out.TextsAt({{kLabelColumns[0], line[0].View()},
                        {kLabelColumns[1], line[1].View()},
                        {kLabelColumns[2], line[2].View()}})) {
        for (int c = 0; c < 3; ++c) {
          out.TabTo(kLabelColumns[c]);
          out.Text(line[c].View());
        }
      }
      out.LineEnd();
    }
    out.LineEnd();
    out.LineEnd();
    out.LineEnd();
  }
  out.FormFeedLine();
}

void FinishJob(OutputChannel& out, ByteSink& sink, const OutputChannel::StepFaultHandler& onFault) {
  out.Flush();
  try {
    sink.Close();
  } catch (const RuntimeError& e) {
    if (!onFault) throw;
    onFault(e);
  }
}

}  // namespace est
