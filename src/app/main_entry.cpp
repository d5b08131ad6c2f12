#include "app/main_entry.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli_tools.h"
#include "app/main_loop.h"
#include "platform/terminal/term_platform.h"

namespace est {

namespace {

constexpr const char* kUsage =
    "usage: est1040 [--help | --version | estimate [FILE] | names export|report|labels ...]\n";

constexpr const char* kHelp =
    "est1040 - quick estimate of a client's 1993 federal income tax (Form 1040)\n"
    "\n"
    "usage:\n"
    "  est1040                    the interactive estimator (a terminal of 80x25 or more)\n"
    "  est1040 estimate [FILE]    estimate the clients of a CSV file (standard input when\n"
    "                             FILE is absent or \"-\") and write the results as CSV\n"
    "  est1040 names export --plain|--lines [--file NAMES]\n"
    "  est1040 names report [--file NAMES]\n"
    "  est1040 names labels [--file NAMES]\n"
    "                             the names file (default taxnames.dat) exported, as a\n"
    "                             names report or as mailing labels, on standard output\n"
    "  est1040 --help             this text\n"
    "  est1040 --version          the version\n"
    "\n"
    "Keys of the main form: Enter, Tab, Down next field; Up, Shift-Tab previous field;\n"
    "F1 filing status; F2-F4 dependents; F5 Schedule A; F6 erase field; F7 print estimate;\n"
    "F8 names menu; F9 new record; F10 save the client to the names file; Esc leave.\n"
    "\n"
    "Printer: EST1040_PRINTER unset appends each job to printer.txt; a path writes to\n"
    "that file or device; \"|command\" pipes each job to the command (\"|lp\").\n";

int RunInteractive() {
  if (!StandardInputIsTerminal()) {
    std::fputs(
        "est1040: standard input is not a terminal; the interactive estimator needs one\n"
        "(see est1040 --help for the command-line tools)\n",
        stderr);
    return 2;
  }
  if (!StandardOutputIsTerminal()) {
    // The screen would go into the file while the keys still come from the
    // terminal: the operator would type blind.
    std::fputs("est1040: standard output is not a terminal; the interactive estimator needs one\n",
               stderr);
    return 2;
  }
  std::unique_ptr<Platform> platform;
  try {
    platform = OpenTerminalPlatform();
  } catch (const std::runtime_error& e) {
    // An unusable TERM, say: nothing was drawn, so a plain message will do.
    std::fprintf(stderr, "est1040: %s\n", e.what());
    return 2;
  }
  App app(*platform);
  return app.Run();
}

}  // namespace

int MainEntry(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return RunInteractive();
  const std::string& first = args[0];
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (first == "estimate") return RunEstimateCommand(rest);
  if (first == "names") return RunNamesCommand(rest);
  if (args.size() == 1 && first == "--help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() == 1 && first == "--version") {
    std::printf("est1040 %s\n", EST_VERSION);
    return 0;
  }
  std::fprintf(stderr, "est1040: unknown argument '%s'\n", first.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace est
