// What the CSV fuzz target checks on any bytes taken as the input of
// `est1040 estimate`: the run ends with status 0, 1 or 2, a refused header
// writes nothing, standard error carries no raw control byte, and the
// output and the messages are the same however the reads and the pieces cut
// the input and however many jobs estimate it.
// Shared by the fuzz target and the regression test over its inputs.
#pragma once
#include <ostream>
#include <string>
#include <string_view>

#include "../tests/unit/cli_test_support.h"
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
                   size_t blockBytes = EstimateOptions{}.blockBytes, bool positioned = true) {
  cli_test::ToolRun io;
  io.mem.input() = std::string(bytes);
  io.mem.SetReadChunk(chunk);
  io.mem.SetPositioned(positioned);
  EstimateOptions options;
  options.jobs = jobs;
  options.blockBytes = blockBytes;
  const int status = RunEstimate(options, io.env);
  return {status, io.mem.output(), io.mem.errors()};
}

// "" when every check holds, else what failed.
inline std::string Check(std::string_view bytes) {
  const Outcome whole = Run(bytes, size_t(-1));
  if (whole.status < 0 || whole.status > 2) return "exit status " + std::to_string(whole.status);
  if (whole.status == 2 && !whole.out.empty()) return "output after a refused header";
  if (!whole.out.empty() && whole.out.back() != '\n') return "output without its line end";
  for (unsigned char c : whole.err)
    if ((c < 0x20 && c != '\n') || c == 0x7f) return "raw control byte in a message";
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
    if (cut.status != whole.status || cut.out != whole.out || cut.err != whole.err)
      return "reads of " + std::to_string(c.chunk) + " bytes, pieces of " +
             std::to_string(c.block) + " and " + std::to_string(c.jobs) + " jobs change the run";
  }
  return "";
}

}  // namespace est::csv_fuzz
