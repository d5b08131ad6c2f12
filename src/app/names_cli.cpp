// `est1040 names export|report|labels`: the names menu's exports, report and
// labels written to standard output by the same writers the menu uses. The
// names file is read line by line, so memory stays flat however long it is.
#include <cstdio>
#include <optional>
#include <string>

#include "app/cli_tools.h"
#include "names/names_file.h"
#include "names/names_reports.h"
#include "platform/terminal/os_files.h"

namespace est {

namespace {

constexpr const char* kUsage =
    "usage: est1040 names export --plain|--lines [--file NAMES]\n"
    "       est1040 names report [--file NAMES]\n"
    "       est1040 names labels [--file NAMES]\n"
    "Writes the export, the names report or the labels of the names file NAMES\n"
    "(default taxnames.dat) to standard output, as the names menu would write them.\n";

enum class Output { kPlain, kLines, kReport, kLabels };

int UsageError(const std::string& why) {
  std::fprintf(stderr, "est1040 names: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

int RunNamesCommand(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError("which of export, report or labels?");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::optional<Output> output;
  if (command == "report") {
    output = Output::kReport;
  } else if (command == "labels") {
    output = Output::kLabels;
  } else if (command != "export") {
    return UsageError("unknown command \"" + command + "\"");
  }

  std::string namesFile = kNamesFileName;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (command == "export" && (a == "--plain" || a == "--lines")) {
      Output chosen = a == "--plain" ? Output::kPlain : Output::kLines;
      if (output && *output != chosen) return UsageError("--plain and --lines exclude each other");
      output = chosen;
    } else if (a == "--file") {
      if (++i == args.size()) return UsageError("--file needs a file name");
      namesFile = args[i];
    } else if (a.rfind("--file=", 0) == 0) {
      namesFile = a.substr(7);
    } else {
      return UsageError("unexpected argument \"" + a + "\"");
    }
  }
  if (!output) return UsageError("export needs --plain or --lines");
  if (namesFile.empty()) return UsageError("--file needs a file name");

  try {
    OsFiles files;
    std::unique_ptr<LineSource> source = files.OpenRead(namesFile);
    NamesReader names(*source);
    std::unique_ptr<ByteSink> sink = StdoutSink();
    // The report and the labels are printer pages: they keep the printer's
    // 80-column rule, so the bytes are those the printer would receive.
    const bool printed = *output == Output::kReport || *output == Output::kLabels;
    OutputChannel out(*sink, printed ? OutputChannel::Kind::kPrinter : OutputChannel::Kind::kFile);
    switch (*output) {
      case Output::kPlain:
        WritePlainExport(names, out);
        break;
      case Output::kLines:
        WriteLinesExport(names, out);
        break;
      case Output::kReport:
        WriteNamesReport(names, out);
        break;
      case Output::kLabels:
        WriteLabels(names, out);
        break;
    }
    FinishJob(out, *sink, nullptr);
  } catch (const RuntimeError& e) {
    std::fprintf(stderr, "est1040 names: %s (error %d)\n", e.detail().c_str(), e.number());
    return 1;
  }
  return 0;
}

}  // namespace est
