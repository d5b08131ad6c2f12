#include "names/names_reports.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "fast/bytes.h"

namespace est {

namespace {

constexpr size_t kLabelWidth = 23;
constexpr int kLabelColumns[] = {3, 30, 57};

constexpr std::string_view kAmounts = "###,###.##   ###,###.##";
// One of the two amounts.
constexpr std::string_view kAmount = "###,###.##";
// The room of a record's lines: the first with its line end, the second up
// to its amounts, and room for those (each written with up to 16 blanks
// before it is cut) and the last line ends.
constexpr size_t kRecordRoom = 80 + 2 + 56 + 2 * 64 + 4;

// The three lines of a names report record, as the channel's steps would
// write them, laid out at once at `p` (kRecordRoom bytes): the texts at
// fixed columns over blanks, the amounts (through `amount`, kAmount) in
// place. Their end, or nullptr when a step would have done more than that
// (a control character in a text, a text past the column of the next, a
// line reaching column 80). It makes the report about 1.5 times as quick
// as the channel's steps (bench/names_export.sh, bench/ab.sh).
const char* LayOutRecord(const NameRecord& r, const ParsedPicture& amount, char* p) {
  if (r.name.size() > 26 || r.address.size() > 27 || r.phone.size() > 16 || r.date.size() > 10 ||
      r.ssn.size() > 24 || r.cityStateZip.size() > 30)
    return nullptr;
  std::memset(p, ' ', 80);
  bool control = fast::CopyHasControl(r.name, p);
  control |= fast::CopyHasControl(r.address, p + 26);
  control |= fast::CopyHasControl(r.phone, p + 53);
  control |= fast::CopyHasControl(r.date, p + 69);
  p += 69 + r.date.size();
  std::memcpy(p, kLineEnd.data(), 2);
  p += 2;
  std::memset(p, ' ', 56);
  control |= fast::CopyHasControl(r.ssn, p + 2);
  control |= fast::CopyHasControl(r.cityStateZip, p + 26);
  // The two amounts each fill their field exactly when they fit it, three
  // blanks apart.
  char* end = amount.FormatFittingWholeAt(p + 56, r.totalIncome);
  if (control || end != p + 66) return nullptr;
  std::memset(end, ' ', 3);
  end = amount.FormatFittingWholeAt(end + 3, r.netBalance);
  if (end != p + 79) return nullptr;
  std::memcpy(end, "\r\n\r\n", 4);
  return end + 4;
}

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
  const ParsedPicture amount(kAmount);
  while (const NameRecord* r = names.Next()) {
    if (char* const room = out.LinesRoom(kRecordRoom)) {
      if (const char* end = LayOutRecord(*r, amount, room)) {
        out.CommitLines(end);
        continue;
      }
    }
    out.Text(r->name);
    out.TabTo(27);
    out.Text(r->address);
    out.TabTo(54);
    out.Text(r->phone);
    out.TabTo(70);
    out.Text(r->date);
    out.LineEnd();
    out.Text("  ");
    out.Text(r->ssn);
    out.TabTo(27);
    out.Text(r->cityStateZip);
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
