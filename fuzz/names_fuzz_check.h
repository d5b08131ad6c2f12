// What the names fuzz target checks on any bytes taken as a names file: the
// file reader (on a temporary file) and the in-memory reader give the same
// lines, the reader and the four writers never fail, every record read
// writes back and reads again the same, and no printed line passes column
// 80. Shared by the fuzz target and the regression test over the inputs it
// has found.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "names/names_file.h"
#include "names/names_reports.h"
#include "platform/memory_lines.h"
#include "platform/posix/posix_env.h"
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

struct Line {
  std::string text;
  bool cut;
  bool operator==(const Line&) const = default;
};

inline std::vector<Line> LinesOf(LineSource& source) {
  std::vector<Line> lines;
  Line l;
  while (source.ReadLine(l.text, l.cut)) lines.push_back(l);
  return lines;
}

// The bytes as a file of their own, read back through the file reader. One
// temporary file serves every input of a run; it is removed at once and
// reached through its descriptor, so that nothing is left behind.
inline std::vector<Line> FileLinesOf(std::string_view data) {
  static const int fd = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string path =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/est1040-names-fuzz-XXXXXX";
    const int made = ::mkstemp(path.data());
    if (made >= 0) ::unlink(path.c_str());
    return made;
  }();
  if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size()))
    return {{"the temporary file cannot be written", true}};
  PosixEnv files;
  std::unique_ptr<LineSource> source = files.OpenRead("/proc/self/fd/" + std::to_string(fd));
  return LinesOf(*source);
}

// "" when every check holds, else what failed.
inline std::string Check(std::string_view data) {
  {
    MemoryLines memory(data);
    if (LinesOf(memory) != FileLinesOf(data))
      return "the file reader and the in-memory reader gave other lines";
  }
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
