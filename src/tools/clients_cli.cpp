// `est1040 open KEY | --list` and `est1040 print`: saved clients read back
// from the clients file through the estimate tool's reader and checks, put
// on the form (or on paper) as if they had been keyed.
#include "tools/clients_cli.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <unordered_map>

#include "names/clients_file.h"
#include "names/estimate_report.h"
#include "platform/config_files.h"
#include "platform/plain_text.h"
#include "rows/row_reader.h"
#include "textout/textout.h"
#include "tools/cli_args.h"
#include "tools/cli_tools.h"
#include "tools/client_fill.h"
#include "tools/clients_rows.h"

namespace est {

namespace {

using namespace field;

// A row kept past the reader's next record.
struct KeptRow {
  ClientRecord inputs;
  std::array<std::string, 6> identity;
  std::string caseId;
  long line = 0;

  explicit KeptRow(const ClientRow& row) : inputs(row.inputs), caseId(row.caseId), line(row.line) {
    for (int k = ClientName; k <= ClientSsn; ++k) identity[k] = row.identity[k];
  }
  ClientRow View() const {
    ClientRow row{inputs, {}, caseId, line};
    for (int k = ClientName; k <= ClientSsn; ++k) row.identity[k] = identity[k];
    return row;
  }
};

std::string Digits(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits.push_back(c);
  return digits;
}

// A name in capitals without its blanks: how names are compared.
std::string Folded(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out.push_back(FoldCase(c));
  return out;
}

enum OpenOption { kOpenHelp, kOpenList, kOpenFile };

constexpr CliOption kOpenOptions[] = {
    {kOpenHelp, "help", 'h'},
    {kOpenList, "list", 'l'},
    {kOpenFile, "file", 'f', true},
};

constexpr std::string_view kOpenUsage =
    "usage: est1040 open KEY [--file FILE]\n"
    "       est1040 open --list [--file FILE]\n";

constexpr std::string_view kOpenHelpText =
    "usage: est1040 open KEY [--file FILE]\n"
    "       est1040 open --list [--file FILE]\n"
    "Opens a client saved with F10: the interactive estimator starts with the\n"
    "newest row of the client whose social security number has the digits of\n"
    "KEY (or ends with them, given four), or else whose name begins with KEY\n"
    "(letter case and blanks ignored), on the form as if every field had been\n"
    "keyed. When several clients match, they are listed and none is opened.\n"
    "--list lists the saved clients, newest first, each once: date, name, the\n"
    "last four digits of the social security number, total income and balance\n"
    "(negative: a refund).\n"
    "\n"
    "  -l, --list          list the saved clients\n"
    "  -f, --file FILE     the clients file, read alone (default taxclients.csv,\n"
    "                      then taxclients-2.csv and on, as far as they exist;\n"
    "                      \"-\" is standard input for --list)\n"
    "  -h, --help          this text\n"
    "\n"
    "Bad rows are named on standard error and passed over. Exit status: that of\n"
    "the interactive estimator; for --list 0 done, 1 some rows were bad; 2 a\n"
    "usage error, no such client or several, or a file that cannot be opened or\n"
    "is not a clients file.\n";

enum PrintOption { kPrintHelp, kPrintMessage, kPrintFile };

constexpr CliOption kPrintOptions[] = {
    {kPrintHelp, "help", 'h'},
    {kPrintMessage, "message", 'm', true},
    {kPrintFile, "file", 'f', true},
};

constexpr std::string_view kPrintUsage =
    "usage: est1040 print [FILE | --file FILE] [--message MESSAGE]\n";

constexpr std::string_view kPrintHelpText =
    "usage: est1040 print [FILE | --file FILE] [--message MESSAGE]\n"
    "Writes the printed estimate of every client of a clients file (FILE; by\n"
    "default taxclients.csv, then taxclients-2.csv and on, as far as they exist;\n"
    "\"-\" is standard input) to standard output, page for page as F7 prints it,\n"
    "the output ending at the last page's form feed:\n"
    "  est1040 print | lp -d office\n"
    "A bad row is named on standard error with its file, line and CaseId, and\n"
    "skipped.\n"
    "\n"
    "  -f, --file FILE     the clients file, as FILE\n"
    "  -m, --message MESSAGE\n"
    "                      the preparer's three closing lines (default custom.msg\n"
    "                      here, else in ~/.config/est1040/ or the system's folder)\n"
    "  -h, --help          this text\n"
    "\n"
    "Exit status: 0 done; 1 some rows were bad, the file is not a clients file or\n"
    "the output failed; 2 a usage error, or an input that cannot be opened or is\n"
    "too short.\n";

// custom.msg from the folders the interactive program looks in, in the same
// order; `name` receives the path found. Says why not and gives nullptr.
std::unique_ptr<InputStream> OpenPreparerMessage(Env& env, std::string& name) {
  for (const std::string& folder : ConfigFolders(env)) {
    name = folder + kCustomMessageFile;
    int err = 0;
    FileOrigin origin;
    std::unique_ptr<InputStream> in;
    try {
      in = env.OpenInput(name, err, &origin);
    } catch (const RuntimeError& e) {
      Say(env, e.detail());
      return nullptr;
    }
    if (in && PassedOver(env, name, origin)) continue;
    if (in) return in;
    if (!NotThere(err)) {
      Say(env, name + ": " + Reason(err));
      return nullptr;
    }
  }
  Say(env, std::string(kCustomMessageFile) + ": " + Reason(ENOENT) + " (looked in " +
               ShownConfigFolders(env) + ")");
  return nullptr;
}

// Reads the clients file of `options`, and when it is the one by default
// each file a save went on to when the one before could not take its row,
// as far as they exist: the rows in the order they were saved. `in` is the
// first, opened. 2 when its header is refused; a later file that cannot be
// opened or read is said and counts as bad rows (1), the others are read
// all the same.
template <class Options>
int ReadAllClients(std::unique_ptr<InputStream> in, const Options& options, Env& env,
                   const ClientRowHandler& onRow) {
  int status = ReadClientsFile(std::move(in), options.file, env, onRow);
  if (status == 2 || !options.continued) return status;
  for (std::string next = ClientsFileContinuedIn(options.file); !next.empty();
       next = ClientsFileContinuedIn(next)) {
    int err = 0;
    in = env.OpenInput(next, err);
    if (!in && NotThere(err)) break;
    if (!in) {
      Say(env, next + ": " + Reason(err));
      status = 1;
      continue;
    }
    status = std::max(status, std::min(ReadClientsFile(std::move(in), next, env, onRow), 1));
  }
  return status;
}

}  // namespace

std::string ParseOpenArgs(const std::vector<std::string>& args, OpenOptions& options) {
  CliArgs parsed;
  std::string why = ParseCliArgs(args, kOpenOptions, parsed);
  if (!why.empty()) return why;
  options.file = kClientsFileName;
  for (const auto& [option, value] : parsed.given) {
    if (option == kOpenHelp) options.help = true;
    if (option == kOpenList) options.list = true;
    if (option == kOpenFile) {
      options.file = value;
      options.continued = false;
    }
  }
  if (options.help) return "";
  if (options.file.empty()) return "--file needs a file name";
  if (options.list) {
    if (!parsed.operands.empty()) return "--list takes no KEY";
    return "";
  }
  if (parsed.operands.empty()) return "which client? (a social security number or a name)";
  if (parsed.operands.size() > 1) return "one KEY at most (quote a name with blanks)";
  options.key = parsed.operands[0];
  if (Trimmed(options.key).empty()) return "the KEY is empty";
  return "";
}

int FindSavedClient(const OpenOptions& options, Env& env, ClientRecord& client) {
  std::unique_ptr<InputStream> in = OpenInputOrSay(env, options.file);
  if (!in) return 2;
  const std::string keyDigits = Digits(options.key);
  const std::string keyName = Folded(options.key);
  // The clients that match, each by its newest row, and how the list would
  // show it. A social security number that matches puts aside every match
  // by name.
  struct Match {
    long order;
    KeptRow row;
    std::string line;
  };
  std::unordered_map<std::string, Match> bySsn, byName;
  long rows = 0;
  const int status = ReadAllClients(std::move(in), options, env, [&](const ClientRow& row) {
    std::string why = CheckIdentityTexts(row);
    if (!why.empty()) return why;
    ++rows;
    const std::string ssn = Digits(row.identity[ClientSsn]);
    const bool ssnMatches =
        !keyDigits.empty() &&
        (ssn == keyDigits || (keyDigits.size() == 4 && ssn.size() > 4 && ssn.ends_with(keyDigits)));
    const bool nameMatches = !ssnMatches && bySsn.empty() && !keyName.empty() &&
                             Folded(row.identity[ClientName]).starts_with(keyName);
    if (!ssnMatches && !nameMatches) return why;
    if (ssnMatches) byName.clear();
    auto& matches = ssnMatches ? bySsn : byName;
    ClientRecord rec = row.inputs;  // estimated as the estimate tool does
    EstimateRowInputs(rec);
    Match m{rows, KeptRow(row),
            ClientListLine(row.caseId, row.identity[ClientName], row.identity[ClientSsn],
                           rec.results.TotalIncome, rec.results.NetBalance)};
    matches.insert_or_assign(ClientKey(row.identity[ClientName], row.identity[ClientSsn]),
                             std::move(m));
    return why;
  });
  if (status == 2) return 2;
  const auto& matches = bySsn.empty() ? byName : bySsn;
  if (matches.empty()) {
    Say(env, options.file + ": no saved client has the social security number or the name '" +
                 options.key + "'");
    return 2;
  }
  if (matches.size() > 1) {
    std::vector<const Match*> newestFirst;
    for (const auto& [key, m] : matches) newestFirst.push_back(&m);
    std::sort(newestFirst.begin(), newestFirst.end(),
              [](const Match* a, const Match* b) { return a->order > b->order; });
    std::string out;
    for (const Match* m : newestFirst) out += m->line;
    if (const int err = env.Out().Write(out); err != 0) Say(env, OutputFailure(err));
    Say(env, "several clients match; give more of the name or the SSN");
    return 2;
  }
  // The row passed every check above, so it fills.
  FillAsKeyed(matches.begin()->second.row.View(), client);
  return 0;
}

namespace {

// `text` in at most `width` columns, blanks after it: a byte that a terminal
// would not show as one column of itself written as \xHH (a backslash as
// \\), the two code page 437 characters of the fields as their UTF-8 forms,
// and cut before the first character that does not fit whole.
std::string Fitted(std::string_view text, size_t width) {
  std::string out;
  size_t used = 0;
  for (unsigned char c : text) {
    std::string shown(FieldCharacterUtf8(static_cast<char>(c)));
    size_t columns = 1;
    if (c == '\\') {
      shown = "\\\\";
      columns = 2;
    } else if (shown.empty() && c >= 0x20 && c < 0x7f) {
      shown = static_cast<char>(c);
    } else if (shown.empty()) {
      AppendHexEscape(shown, c);
      columns = 4;
    }
    if (used + columns > width) break;
    out += shown;
    used += columns;
  }
  out.append(width - used, ' ');
  return out;
}

}  // namespace

std::string ClientListLine(std::string_view caseId, std::string_view name, std::string_view ssn,
                           int32_t totalIncome, int32_t netBalance) {
  // The last four digits stay; every other digit is hidden. Nine digits
  // alone are shown in the form's layout.
  std::string masked(Trimmed(ssn));
  if (masked.size() == 9 && Digits(masked) == masked) {
    masked = "***-**-" + masked.substr(5);
  } else {
    size_t shown = 0;
    for (size_t i = masked.size(); i-- > 0;)
      if (masked[i] >= '0' && masked[i] <= '9' && ++shown > 4) masked[i] = '*';
  }
  // Whole dollars: no figure the form can reach is wider than the picture.
  constexpr std::string_view kDollars = "##,###,###";
  return Fitted(caseId, 16) + "  " + Fitted(Trimmed(name), 25) + "  " + Fitted(masked, 11) + " " +
         PictureFormat(kDollars, {totalIncome}) + " " + PictureFormat(kDollars, {netBalance}) +
         "\n";
}

std::string ClientKey(std::string_view name, std::string_view ssn) {
  std::string digits = Digits(ssn);
  if (!digits.empty()) return '#' + digits;
  return '=' + Folded(name);
}

int ListSavedClients(const OpenOptions& options, Env& env) {
  std::unique_ptr<InputStream> in = OpenInputOrSay(env, options.file);
  if (!in) return 2;
  // One entry per client, its newest row: memory follows the clients, not
  // the saves.
  struct Newest {
    long order;
    std::string line;
  };
  std::unordered_map<std::string, Newest> clients;
  long rows = 0;
  const int status = ReadAllClients(std::move(in), options, env, [&](const ClientRow& row) {
    std::string why = CheckIdentityTexts(row);
    if (!why.empty()) return why;
    ClientRecord rec = row.inputs;  // estimated as the estimate tool does
    EstimateRowInputs(rec);
    Newest& n = clients[ClientKey(row.identity[ClientName], row.identity[ClientSsn])];
    n.order = ++rows;
    n.line = ClientListLine(row.caseId, row.identity[ClientName], row.identity[ClientSsn],
                            rec.results.TotalIncome, rec.results.NetBalance);
    return why;
  });
  if (status == 2) return 2;
  std::vector<const Newest*> newestFirst;
  newestFirst.reserve(clients.size());
  for (const auto& [key, n] : clients) newestFirst.push_back(&n);
  std::sort(newestFirst.begin(), newestFirst.end(),
            [](const Newest* a, const Newest* b) { return a->order > b->order; });
  std::string out;
  for (const Newest* n : newestFirst) out += n->line;
  if (const int err = env.Out().Write(out); err != 0) {
    Say(env, OutputFailure(err));
    return 1;
  }
  return status;
}

std::string ParsePrintArgs(const std::vector<std::string>& args, PrintOptions& options) {
  CliArgs parsed;
  std::string why = ParseCliArgs(args, kPrintOptions, parsed);
  if (!why.empty()) return why;
  for (const auto& [option, value] : parsed.given) {
    if (option == kPrintHelp) options.help = true;
    if (option == kPrintMessage) {
      if (value.empty()) return "--message needs a file name";
      options.message = value;
    }
    if (option == kPrintFile) {
      if (value.empty()) return "--file needs a file name";
      parsed.operands.push_back(value);
    }
  }
  if (parsed.operands.size() > 1) return "one FILE at most";
  if (!parsed.operands.empty()) {
    options.file = parsed.operands[0];
    options.continued = false;
  }
  if (options.message == "-" && options.file == "-")
    return "the clients and the message cannot both come from standard input";
  return "";
}

int PrintSavedClients(const PrintOptions& options, Env& env) {
  // The preparer's lines are read once, before anything is printed, so that
  // a missing or short message file prints nothing.
  std::string messageName = options.message;
  PreparerLines preparer;
  {
    std::unique_ptr<InputStream> message = messageName.empty()
                                               ? OpenPreparerMessage(env, messageName)
                                               : OpenInputOrSay(env, messageName);
    if (!message) return 2;
    try {
      std::unique_ptr<LineSource> lines = InputLines(std::move(message), messageName);
      preparer = ReadPreparerLines(*lines, messageName);
    } catch (const RuntimeError& e) {
      Say(env, e.detail());
      return 2;
    }
  }
  std::unique_ptr<InputStream> in = OpenInputOrSay(env, options.file);
  if (!in) return 2;
  // Pages for a spooler: the output ends at the last form feed.
  std::unique_ptr<ByteSink> sink = PrintedOutput(env);
  // The preparer's lines and the clients' texts could drive a terminal.
  if (env.OutIsTerminal()) sink = ShownLines(std::move(sink));
  ClientRecord rec;
  try {
    const int status = ReadAllClients(std::move(in), options, env, [&](const ClientRow& row) {
      std::string why = FillAsKeyed(row, rec);
      if (!why.empty()) return why;
      // F7's page, through a printer channel of its own as every job has.
      OutputChannel out(*sink, OutputChannel::Kind::kPrinter);
      WriteEstimateReport(rec, preparer, out);
      out.Flush();
      return why;
    });
    sink->Close();
    // A file of another kind is bad data, as a bad row is, not a usage error.
    return status == 2 ? 1 : status;
  } catch (const RuntimeError& e) {
    Say(env, e.detail());
    return 1;
  }
}

int RunOpenCommand(const std::vector<std::string>& args, Env& env,
                   std::optional<ClientRecord>& found) {
  OpenOptions options;
  const std::string why = ParseOpenArgs(args, options);
  if (!why.empty()) return UsageError(env, "open", why, kOpenUsage);
  if (options.help) return WriteHelp(env, kOpenHelpText);
  if (options.list) return ListSavedClients(options, env);
  ClientRecord client;
  const int status = FindSavedClient(options, env, client);
  if (status == 0) found = std::move(client);
  return status;
}

int RunPrintCommand(const std::vector<std::string>& args, Env& env) {
  PrintOptions options;
  const std::string why = ParsePrintArgs(args, options);
  if (!why.empty()) return UsageError(env, "print", why, kPrintUsage);
  if (options.help) return WriteHelp(env, kPrintHelpText);
  return PrintSavedClients(options, env);
}

}  // namespace est
