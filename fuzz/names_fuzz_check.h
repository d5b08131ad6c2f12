// What the names fuzz target checks on any bytes taken as a names file: the
// reader and the four writers never fail, every record read writes back and
// reads again the same, and no printed line passes column 80. Shared by the
// fuzz target and the regression test over the inputs it has found.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "names/names_file.h"
#include "names/names_reports.h"
#include "platform/memory_lines.h"
#include "textout/textout.h"

namespace est::names_fuzz {

class StringSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { out.append(bytes); }
  std::string out;
};

// The longest run of characters of code 32 and above between line ends.
inline int LongestPrintedLine(std::string_view printed) {
  int longest = 0, column = 0;
  for (unsigned char c : printed) {
    if (c == '\r' || c == '\n') {
      column = 0;
    } else if (c >= 32) {
      ++column;
      if (column > longest) longest = column;
    }
  }
  return longest;
}

// "" when every check holds, else what failed.
inline std::string Check(std::string_view data) {
  // Every record read writes back in record form and reads again the same. (A
  // text read never holds a double quote directly followed by a comma, the
  // one text the record form cannot carry.)
  {
    MemoryLines lines(data);
    NamesReader names(lines);
    while (const NameRecord* r = names.Next()) {
      std::string line = RecordLine({r->name, r->address, r->cityStateZip, r->phone, r->ssn,
                                     r->totalIncome, r->netBalance, r->date});
      line.resize(line.size() - 2);  // the line end
      NameRecord again;
      if (!ParseNameLine(line, again)) return "a written record did not read back: " + line;
      if (again.name != r->name || again.address != r->address ||
          again.cityStateZip != r->cityStateZip || again.phone != r->phone || again.ssn != r->ssn ||
          again.totalIncome != r->totalIncome || again.netBalance != r->netBalance ||
          again.date != r->date)
        return "a written record read back different: " + line;
    }
  }
  using Writer = void (*)(NamesReader&, OutputChannel&);
  const struct {
    const char* what;
    Writer write;
    OutputChannel::Kind kind;
  } writers[] = {
      {"plain export", WritePlainExport, OutputChannel::Kind::kFile},
      {"lines export", WriteLinesExport, OutputChannel::Kind::kFile},
      {"names report", WriteNamesReport, OutputChannel::Kind::kPrinter},
      {"labels", WriteLabels, OutputChannel::Kind::kPrinter},
  };
  for (const auto& w : writers) {
    MemoryLines lines(data);
    NamesReader names(lines);
    StringSink sink;
    OutputChannel out(sink, w.kind);
    w.write(names, out);
    FinishJob(out, sink, nullptr);
    if (w.kind == OutputChannel::Kind::kPrinter) {
      if (LongestPrintedLine(sink.out) > 80)
        return std::string(w.what) + ": a line passes column 80";
      if (sink.out.size() < 3 || sink.out.compare(sink.out.size() - 3, 3, "\f\r\n") != 0)
        return std::string(w.what) + ": does not end with the form feed line";
    }
  }
  return "";
}

}  // namespace est::names_fuzz
