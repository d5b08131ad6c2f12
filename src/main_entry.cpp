#include "main_entry.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_loop.h"
#include "platform/config_files.h"
#include "platform/posix/posix_env.h"
#include "platform/terminal/term_console.h"
#include "tools/cli_args.h"
#include "tools/cli_tools.h"

namespace est {

namespace {

// The interactive estimator on the real terminal; with `opened`, that client
// is on the form in place of a new one.
int RunInteractive(Env& env, const ClientRecord* opened = nullptr) {
  if (!StandardInputIsTerminal()) {
    env.Err().Write(
        "est1040: standard input is not a terminal; the interactive estimator needs one\n"
        "(see est1040 --help for the command-line tools)\n");
    return 2;
  }
  if (!StandardOutputIsTerminal()) {
    // The screen would go into the file while the keys still come from the
    // terminal: the operator would type blind.
    env.Err().Write(
        "est1040: standard output is not a terminal; the interactive estimator needs one\n");
    return 2;
  }
  std::unique_ptr<Console> console;
  try {
    console = OpenTerminalConsole();
  } catch (const std::runtime_error& e) {
    // An unusable TERM, say: nothing was drawn, so a plain message will do,
    // with any control byte of TERM escaped (it would act on the terminal).
    Say(env, e.what());
    return 2;
  }
  // A line for standard error (a settings file passed over) would land on
  // the form: it waits until the terminal is given back.
  auto* posix = dynamic_cast<PosixEnv*>(&env);
  if (posix) posix->holdNotices = true;
  int status;
  {
    App app(*console, env);
    if (opened) app.Open(*opened);
    status = app.Run();
  }
  console.reset();
  if (posix) posix->ReleaseNotices();
  return status;
}

// `open KEY`: the tool finds the client, the interactive program shows it.
int RunOpen(const std::vector<std::string>& args, Env& env) {
  std::optional<ClientRecord> found;
  const int status = RunOpenCommand(args, env, found);
  return found ? RunInteractive(env, &*found) : status;
}

// The command words after the program's name; each tool reads its own
// arguments. `summary` is its part of the program's help, lines of at most
// 80 columns.
struct Command {
  std::string_view name;
  // `open` alone has a client to hand back (RunOpen below).
  int (*run)(const std::vector<std::string>& args, Env& env);
  std::string_view summary;
};

constexpr Command kCommands[] = {
    {"estimate", RunEstimateCommand,
     "  estimate [--jobs N] [--round-cents] [--marginal COLUMN [--delta N]]\n"
     "           [--sweep COLUMN=FROM:TO:STEP] [FILE | --file FILE]\n"
     "                       estimate the clients of a CSV file (standard input when\n"
     "                       FILE is absent or \"-\"): one CSV row of results each,\n"
     "                       on N threads with --jobs; marginal rates of one amount,\n"
     "                       or a row for each of its values\n"
     "  estimate --columns   the input columns: name, values taken, meaning\n"},
    {"names", RunNamesCommand,
     "  names export --plain|--lines [--file NAMES]\n"
     "  names report [--file NAMES]\n"
     "  names labels [--file NAMES]\n"
     "                       the names file (default taxnames.dat, \"-\" standard\n"
     "                       input) exported, as a names report or as mailing\n"
     "                       labels, on standard output\n"},
    {"open", RunOpen,
     "  open KEY [--file FILE]\n"
     "                       the interactive estimator with a client saved by F10\n"
     "                       (by social security number or name) on the form\n"
     "  open --list [--file FILE]\n"
     "                       the saved clients (default taxclients.csv, then\n"
     "                       taxclients-2.csv and on), newest first\n"},
    {"print", RunPrintCommand,
     "  print [FILE | --file FILE] [--message MESSAGE]\n"
     "                       the printed estimate of every client of a clients\n"
     "                       file (default taxclients.csv, \"-\" standard input)\n"},
};

constexpr std::string_view kUsage =
    "usage: est1040 [-h | --help | --version]\n"
    "       est1040 COMMAND [ARGUMENT]...\n";

std::string HelpText() {
  std::string text =
      "usage: est1040 [-h | --help | --version]\n"
      "       est1040 COMMAND [ARGUMENT]...\n"
      "Quick estimate of a client's 1993 federal income tax (Form 1040). Without a\n"
      "command, the interactive estimator starts (a terminal of 80x25 or more).\n"
      "\n"
      "Commands (each takes -h or --help):\n";
  for (const Command& c : kCommands) text += c.summary;
  text +=
      "\n"
      "Options:\n"
      "  -h, --help           this text\n"
      "      --version        the version\n"
      "\n"
      "Keys of the main form: Enter, Tab, Down next field; Up, Shift-Tab previous\n"
      "field; F1 filing status; F2-F4 dependents; F5 Schedule A; F6 erase field;\n"
      "F7 print estimate; F8 names menu; F9 new client; F10 save the client to the\n"
      "names file and the clients file; Esc undo the field, then Continue or Exit.\n"
      "\n"
      "Printer: EST1040_PRINTER unset appends each job to printer.txt; a path writes\n"
      "to that file or device; \"|command\" pipes each job to the command (\"|lp\").\n"
      "A printer that takes nothing for 30 s is off line; a job has 5 minutes in all.\n"
      "\n"
      "custom.msg (the preparer's lines of F7 and print) and est1040.conf (a line\n"
      "support=NUMBER: the number of the error screen, or EST1040_SUPPORT) are read\n"
      "from the current folder, else $XDG_CONFIG_HOME/est1040/ (~/.config/est1040/),\n"
      "else " +
      SystemConfigFolder() +
      ".\n"
      "NO_COLOR set and not empty: the screen is drawn as on a monochrome terminal.\n"
      "\n"
      "Exit status: 0 done; 1 some rows were bad or the run failed; 2 a usage error\n"
      "or an input that cannot be opened.\n";
  return text;
}

// The version with the copyright and licence lines, in the GNU manner.
std::string VersionText() {
  constexpr std::string_view kNotice =
      "Copyright (C) 2026 The est1040 developers\n"
      "License MIT: <https://opensource.org/license/mit>.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n";
  return std::string(kProgramName) + " " + EST_VERSION + "\n" + std::string(kNotice);
}

enum ProgramOption { kHelp, kVersion };

constexpr CliOption kProgramOptions[] = {
    {kHelp, "help", 'h'},
    {kVersion, "version"},
};

}  // namespace

int MainEntry(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  PosixEnv env;
  if (args.empty()) return RunInteractive(env);
  CliArgs parsed;
  const std::string why = ParseCliArgs(args, kProgramOptions, parsed, true);
  if (!why.empty()) return UsageError(env, "", why, kUsage);
  for (const auto& [option, value] : parsed.given) {
    if (option == kHelp) return WriteHelp(env, HelpText());
    if (option == kVersion) return WriteHelp(env, VersionText());
  }
  if (parsed.operands.empty()) return RunInteractive(env);  // "est1040 --"
  const std::string& word = parsed.operands[0];
  const std::vector<std::string> rest(parsed.operands.begin() + 1, parsed.operands.end());
  for (const Command& c : kCommands)
    if (c.name == word) return c.run(rest, env);
  return UsageError(env, "", "unknown command '" + word + "'", kUsage);
}

}  // namespace est
