// `est1040 names export|report|labels`: the names menu's exports, report and
// labels written to standard output by the same writers the menu uses. The
// names file is read line by line, so memory stays flat however long it is.
#include <optional>
#include <string>

#include "names/names_file.h"
#include "names/names_reports.h"
#include "tools/cli_args.h"
#include "tools/cli_tools.h"

namespace est {

namespace {

constexpr std::string_view kUsage =
    "usage: est1040 names export --plain|--lines [--file NAMES]\n"
    "       est1040 names report [--file NAMES]\n"
    "       est1040 names labels [--file NAMES]\n";

constexpr std::string_view kHelpText =
    "usage: est1040 names export --plain|--lines [--file NAMES]\n"
    "       est1040 names report [--file NAMES]\n"
    "       est1040 names labels [--file NAMES]\n"
    "Writes the export, the names report or the mailing labels of the names file\n"
    "to standard output, as the names menu would write them.\n"
    "\n"
    "  --plain             export in the zone layout, one client a line\n"
    "  --lines             export one item a line\n"
    "  -f, --file NAMES    the names file (default taxnames.dat; \"-\" is\n"
    "                      standard input)\n"
    "  -h, --help          this text\n"
    "\n"
    "Exit status: 0 done; 1 the file holds no names record or the run failed;\n"
    "2 a usage error or a names file that cannot be opened.\n";

enum class Output { kPlain, kLines, kReport, kLabels };

enum NamesOption { kHelp, kPlain, kLines, kFile };

constexpr CliOption kNamesOptions[] = {
    {kHelp, "help", 'h'},
    {kPlain, "plain"},
    {kLines, "lines"},
    {kFile, "file", 'f', true},
};

struct NamesOptions {
  bool help = false;
  std::optional<Output> output;
  std::string file = kNamesFileName;
};

// Fills `options` from the arguments; "" or what is wrong with them.
std::string ParseNamesArgs(const std::vector<std::string>& args, NamesOptions& options) {
  CliArgs parsed;
  std::string why = ParseCliArgs(args, kNamesOptions, parsed);
  if (!why.empty()) return why;
  std::optional<Output> layout;
  for (const auto& [option, value] : parsed.given) {
    if (option == kHelp) {
      options.help = true;
    } else if (option == kFile) {
      if (value.empty()) return "option '--file' needs a file name";
      options.file = value;
    } else {
      const Output chosen = option == kPlain ? Output::kPlain : Output::kLines;
      if (layout && *layout != chosen) return "--plain and --lines exclude each other";
      layout = chosen;
    }
  }
  if (options.help) return "";
  if (parsed.operands.empty()) return "which of export, report or labels?";
  const std::string& command = parsed.operands[0];
  if (parsed.operands.size() > 1) return "unexpected argument '" + parsed.operands[1] + "'";
  if (command == "export") {
    if (!layout) return "export needs --plain or --lines";
    options.output = layout;
  } else if (command == "report" || command == "labels") {
    if (layout) return "--plain and --lines are for export";
    options.output = command == "report" ? Output::kReport : Output::kLabels;
  } else {
    return "unknown command '" + command + "'";
  }
  return "";
}

// "NAME is not a names file: ..." with what its first line shows.
std::string NotANamesFile(const std::string& name, std::string_view first) {
  if (first.empty()) return name + " holds no client: it is empty";
  // Every record begins with its quoted name.
  if (first.find('"') == std::string_view::npos && first.find(',') != std::string_view::npos)
    return name + " is not a names file: its first line is a CSV header";
  return name + " is not a names file: no line of it is a names record";
}

int RunNames(const NamesOptions& options, Env& env) {
  // Read as any tool reads its input, so that a names file that cannot be
  // opened is said as every tool says it.
  std::unique_ptr<InputStream> in = OpenInputOrSay(env, options.file);
  if (!in) return 2;
  std::unique_ptr<LineSource> source = InputLines(std::move(in), options.file);
  try {
    NamesReader names(*source);
    // A crafted names file could set the terminal's title or clear its
    // screen: on a terminal its texts are shown, to a file or a pipe they
    // go as they are.
    if (env.OutIsTerminal())
      names.FilterTexts([](std::string_view text) { return Printable(text); });
    // A file of another kind (the clients file, a spreadsheet's CSV) holds
    // no record: said once, with nothing written, rather than an empty
    // report or a blank sheet of labels.
    if (!names.HasRecord()) {
      Say(env,
          NotANamesFile(options.file == "-" ? "standard input" : options.file, names.firstLine()));
      return 1;
    }
    // The report and the labels are printer pages: they keep the printer's
    // 80-column rule, so the bytes are those the printer would receive, and
    // go out in batches as an export does; like a print job they end at
    // their form feed.
    const Output output = *options.output;
    const bool printed = output == Output::kReport || output == Output::kLabels;
    std::unique_ptr<ByteSink> sink = printed ? PrintedOutput(env) : ToolOutput(env);
    OutputChannel out(
        *sink, printed ? OutputChannel::Kind::kPrinterPagesToFile : OutputChannel::Kind::kFile);
    switch (output) {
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
    Say(env, e.detail());
    return 1;
  }
  return 0;
}

}  // namespace

int RunNamesCommand(const std::vector<std::string>& args, Env& env) {
  NamesOptions options;
  const std::string why = ParseNamesArgs(args, options);
  if (!why.empty()) return UsageError(env, "names", why, kUsage);
  if (options.help) return WriteHelp(env, kHelpText);
  return RunNames(options, env);
}

}  // namespace est
