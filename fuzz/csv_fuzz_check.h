// What the CSV fuzz target checks on any bytes taken as the input of
// `est1040 estimate`: the run ends with status 0, 1 or 2, a refused header
// writes nothing, standard error carries no raw control byte; the general
// and the fast reader read the same rows and refuse the same ones; and the
// output and the messages are the same however the reads and the pieces cut
// the input, however many jobs estimate it, and with the fast reader off.
// Shared by the fuzz target and the tests; each check gives its first
// difference in one line.
#pragma once
#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/unit/cli_test_support.h"
#include "rows/row_reader.h"
#include "tools/cli_tools.h"
#include "tools/estimate_cli.h"

namespace est::csv_fuzz {

struct Outcome {
  int status;
  std::string out, err;
  bool operator==(const Outcome&) const = default;
};

// How a test shows an outcome that differs.
inline void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "status " << o.status << "\nout:\n" << o.out << "err:\n" << o.err;
}

// `positioned`: the input is read as a file is (each worker reading its own
// piece), else as a pipe is (one thread reading for all).
inline Outcome Run(std::string_view bytes, size_t chunk, unsigned jobs = 1,
                   size_t blockBytes = EstimateOptions{}.blockBytes, bool positioned = true,
                   bool fastReader = true) {
  cli_test::ToolRun io;
  io.mem.input() = std::string(bytes);
  io.mem.SetReadChunk(chunk);
  io.mem.SetPositioned(positioned);
  EstimateOptions options;
  options.jobs = jobs;
  options.blockBytes = blockBytes;
  options.fastReader = fastReader;
  const int status = RunEstimate(options, io.env);
  return {status, io.mem.output(), io.mem.errors()};
}

// A text for a one-line message: short, its control bytes escaped.
inline std::string Shown(std::string_view text) {
  std::string shown = "\"";
  for (unsigned char c : text.substr(0, 100)) {
    if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
      constexpr char kHex[] = "0123456789abcdef";
      shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    } else {
      shown.push_back(static_cast<char>(c));
    }
  }
  return shown + (text.size() > 100 ? "\"..." : "\"");
}

// "" when the texts are the same, else their first line that differs:
// "WHAT line N, column C: GOT, not WANT", counted from 1.
inline std::string FirstLineDifference(std::string_view what, std::string_view want,
                                       std::string_view got) {
  if (want == got) return "";
  const size_t at = static_cast<size_t>(
      std::mismatch(want.begin(), want.end(), got.begin(), got.end()).first - want.begin());
  const size_t from = want.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t start = from == std::string_view::npos || at == 0 ? 0 : from + 1;
  const auto line = [start](std::string_view text) {
    return text.substr(start, text.find('\n', start) - start);
  };
  const auto number = std::count(want.begin(), want.begin() + static_cast<ptrdiff_t>(start), '\n');
  return std::string(what) + " line " + std::to_string(number + 1) + ", column " +
         std::to_string(at - start + 1) + ": " + (start >= got.size() ? "ends" : Shown(line(got))) +
         ", not " + (start >= want.size() ? "the end" : Shown(line(want)));
}

// "" when two runs agree, else their first difference in one line.
inline std::string FirstDifference(const Outcome& want, const Outcome& got) {
  if (want.status != got.status)
    return "status " + std::to_string(got.status) + ", not " + std::to_string(want.status);
  std::string d = FirstLineDifference("output", want.out, got.out);
  return d.empty() ? FirstLineDifference("messages", want.err, got.err) : d;
}

// The rows of `bytes` read by the general reader alone and by the fast
// reader where it can, side by side: "" when both read the same rows (the
// same values in the record, CaseId and line) and refuse the same ones with
// the same messages, else the first difference in one line. `fastRows`
// (if given) receives how many rows the fast reader took.
inline std::string CompareReaders(std::string_view bytes, size_t* fastRows = nullptr) {
  if (fastRows) *fastRows = 0;
  RowLayout layout;
  SpanEnd head;
  std::vector<RowMessage> headMessages;
  if (ReadHeader(bytes, true, layout, head, headMessages) != HeaderResult::kRead) return "";
  const std::string_view rows = bytes.substr(head.consumed);
  RowReader general(layout, {false, false});
  RowReader fast(layout, {false, true});
  general.Start(rows, true, SpanEnd{});
  fast.Start(rows, true, SpanEnd{});
  std::vector<RowMessage> generalSays, fastSays;
  const auto at = [&head](long line) { return "line " + std::to_string(head.lines + line + 1); };
  for (size_t seen = 0;; seen = generalSays.size()) {
    const bool more = general.Next(generalSays);
    const bool fastMore = fast.Next(fastSays);
    for (size_t i = seen; i < std::max(generalSays.size(), fastSays.size()); ++i) {
      if (i < generalSays.size() && i < fastSays.size() &&
          generalSays[i].line == fastSays[i].line && generalSays[i].text == fastSays[i].text)
        continue;
      if (i >= fastSays.size())
        return at(generalSays[i].line) + ": the fast reader takes a row that the general one " +
               "refuses: " + generalSays[i].text;
      if (i >= generalSays.size())
        return at(fastSays[i].line) + ": the fast reader refuses a good row: " + fastSays[i].text;
      return at(generalSays[i].line) + ": the fast reader says " + Shown(fastSays[i].text) +
             " at " + at(fastSays[i].line) + ", not " + Shown(generalSays[i].text);
    }
    if (more != fastMore)
      return std::string("after the same rows the ") + (more ? "general" : "fast") +
             " reader reads one more";
    if (!more) break;
    const InputRow& g = general.row();
    const InputRow& f = fast.row();
    if (f.readFast && fastRows) ++*fastRows;
    if (g.line != f.line) return at(g.line) + ": the fast reader reads a row at " + at(f.line);
    if (g.caseId != f.caseId || g.caseIdQuoted != f.caseIdQuoted)
      return at(g.line) + ": CaseId " + Shown(f.caseId) + (f.caseIdQuoted ? " quoted" : "") +
             " from the fast reader, not " + Shown(g.caseId) + (g.caseIdQuoted ? " quoted" : "");
    const ClientRecord& gr = general.record();
    const ClientRecord& fr = fast.record();
    for (int k = 1; k < ClientRecord::kSize; ++k) {
      if (gr.fieldValue[k] != fr.fieldValue[k])
        return at(g.line) + ": " + std::string(field::Name(k)) + " " +
               std::to_string(fr.fieldValue[k]) + " from the fast reader, not " +
               std::to_string(gr.fieldValue[k]);
      if (gr.fieldText[k] != fr.fieldText[k])
        return at(g.line) + ": " + std::string(field::Name(k)) + " " + Shown(fr.fieldText[k]) +
               " from the fast reader, not " + Shown(gr.fieldText[k]);
    }
  }
  const SpanEnd ge = general.end(), fe = fast.end();
  if (ge.consumed != fe.consumed || ge.lines != fe.lines || ge.skipping != fe.skipping)
    return "the readers stop at different places";
  return "";
}

// "" when every check holds, else what failed.
inline std::string Check(std::string_view bytes) {
  const Outcome whole = Run(bytes, size_t(-1));
  if (whole.status < 0 || whole.status > 2) return "exit status " + std::to_string(whole.status);
  if (whole.status == 2 && !whole.out.empty()) return "output after a refused header";
  if (!whole.out.empty() && whole.out.back() != '\n') return "output without its line end";
  for (unsigned char c : whole.err)
    if ((c < 0x20 && c != '\n') || c == 0x7f) return "raw control byte in a message";
  // The fast reader takes a record only well before the end of what is
  // held: the empty lines let it reach the last rows too.
  for (const std::string& input : {std::string(bytes), std::string(bytes) + std::string(80, '\n')})
    if (std::string d = CompareReaders(input); !d.empty()) return d;
  if (std::string d = FirstDifference(whole, Run(bytes, size_t(-1), 1, 1 << 18, true, false));
      !d.empty())
    return "with the fast reader off: " + d;
  struct Cut {
    size_t chunk, block;
    unsigned jobs;
    bool positioned;
  };
  for (const Cut& c :
       {Cut{1, 1 << 18, 1, true}, Cut{7, 1 << 18, 1, true}, Cut{size_t(-1), 3, 1, true},
        Cut{5, 16, 2, true}, Cut{size_t(-1), 61, 3, true}, Cut{5, 16, 2, false},
        Cut{size_t(-1), 61, 3, false}}) {
    const Outcome cut = Run(bytes, c.chunk, c.jobs, c.block, c.positioned);
    if (std::string d = FirstDifference(whole, cut); !d.empty())
      return "reads of " + std::to_string(c.chunk) + " bytes, pieces of " +
             std::to_string(c.block) + " and " + std::to_string(c.jobs) + " jobs" +
             (c.positioned ? "" : " from a pipe") + ": " + d;
  }
  return "";
}

}  // namespace est::csv_fuzz
