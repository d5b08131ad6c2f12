// `est1040 open KEY | --list` and `est1040 print`: saved clients read back
// from the clients file through the estimate tool's reader and checks, put
// on the form (or on paper) as if they had been keyed.
#include "tools/clients_cli.h"

#include <algorithm>
#include <array>
#include <optional>

#include "estimate/estimate.h"
#include "names/clients_file.h"
#include "names/estimate_report.h"
#include "textout/textout.h"
#include "tools/cli_args.h"
#include "tools/cli_tools.h"
#include "tools/client_fill.h"
#include "tools/estimate_cli.h"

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

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Opens `name` for reading, or says why not; nullptr then.
std::unique_ptr<InputStream> OpenOrSay(Env& env, const std::string& name) {
  int err = 0;
  std::unique_ptr<InputStream> in = env.OpenInput(name, err);
  if (!in) Say(env, name + ": " + Reason(err));
  return in;
}

// The client's figures as the estimate tool computes them from the inputs.
ClientRecord Estimated(const ClientRecord& inputs) {
  ClientRecord rec = inputs;
  for (int line = 1; line <= kLastScheduleA - kFirstScheduleA + 1; ++line)
    ApplyScheduleALine(rec, line);
  ComputeEstimate(rec);
  return rec;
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
    "newest client of the clients file whose social security number has the\n"
    "digits of KEY, or else whose name is KEY (any letter case), on the form as\n"
    "if every field had been keyed. --list lists the saved clients, newest\n"
    "first: date, name, the last four digits of the social security number,\n"
    "total income and balance (negative: a refund).\n"
    "\n"
    "  -l, --list          list the saved clients\n"
    "  -f, --file FILE     the clients file (default taxclients.csv; \"-\" is\n"
    "                      standard input for --list)\n"
    "  -h, --help          this text\n"
    "\n"
    "Bad rows are named on standard error and passed over. Exit status: that of\n"
    "the interactive estimator; for --list 0 done, 1 some rows were bad; 2 a\n"
    "usage error, no such client, or a file that cannot be opened.\n";

enum PrintOption { kPrintHelp, kPrintMessage };

constexpr CliOption kPrintOptions[] = {
    {kPrintHelp, "help", 'h'},
    {kPrintMessage, "message", 'm', true},
};

constexpr std::string_view kPrintUsage = "usage: est1040 print [FILE] [--message FILE]\n";

constexpr std::string_view kPrintHelpText =
    "usage: est1040 print [FILE] [--message FILE]\n"
    "Writes the printed estimate of every client of a clients file (FILE, or\n"
    "standard input when FILE is absent or \"-\") to standard output, page for\n"
    "page as F7 prints it, each ended by its form feed line:\n"
    "  est1040 print taxclients.csv | lp -d office\n"
    "A bad row is named on standard error with its file and line and skipped.\n"
    "\n"
    "  -m, --message FILE  the preparer's three closing lines (default custom.msg)\n"
    "  -h, --help          this text\n"
    "\n"
    "Exit status: 0 done; 1 some rows were bad or the output failed; 2 a usage\n"
    "error, a wrong header, or an input that cannot be opened or is too short.\n";

}  // namespace

std::string ParseOpenArgs(const std::vector<std::string>& args, OpenOptions& options) {
  CliArgs parsed;
  std::string why = ParseCliArgs(args, kOpenOptions, parsed);
  if (!why.empty()) return why;
  options.file = kClientsFileName;
  for (const auto& [option, value] : parsed.given) {
    if (option == kOpenHelp) options.help = true;
    if (option == kOpenList) options.list = true;
    if (option == kOpenFile) options.file = value;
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
  std::unique_ptr<InputStream> in = OpenOrSay(env, options.file);
  if (!in) return 2;
  const std::string keyDigits = Digits(options.key);
  const std::string_view keyName = Trimmed(options.key);
  std::optional<KeptRow> bySsn, byName;
  const int status = ReadClientRows(*in, options.file, env, [&](const ClientRow& row) {
    std::string why = CheckIdentityTexts(row);
    if (!why.empty()) return why;
    if (!keyDigits.empty() && Digits(row.identity[ClientSsn]) == keyDigits)
      bySsn.emplace(row);
    else if (!bySsn && SameIgnoringCase(Trimmed(row.identity[ClientName]), keyName))
      byName.emplace(row);
    return why;
  });
  if (status == 2) return 2;
  const std::optional<KeptRow>& found = bySsn ? bySsn : byName;
  if (!found) {
    Say(env, options.file + ": no saved client has the social security number or the name '" +
                 options.key + "'");
    return 2;
  }
  // The row passed every check above, so it fills.
  FillAsKeyed(found->View(), client);
  return 0;
}

std::string ClientListLine(std::string_view caseId, std::string_view name, std::string_view ssn,
                           int32_t totalIncome, int32_t netBalance) {
  auto fitted = [](std::string_view text, size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
  };
  // The last four digits stay; every other digit is hidden.
  std::string masked(Trimmed(ssn));
  size_t shown = 0;
  for (size_t i = masked.size(); i-- > 0;)
    if (masked[i] >= '0' && masked[i] <= '9' && ++shown > 4) masked[i] = '*';
  // Whole dollars: no figure the form can reach is wider than the picture.
  constexpr std::string_view kDollars = "##,###,###";
  return fitted(caseId.substr(0, 16), 16) + "  " + fitted(Trimmed(name), 25) + "  " +
         fitted(masked, 11) + " " + PictureFormat(kDollars, {totalIncome}) + " " +
         PictureFormat(kDollars, {netBalance}) + "\n";
}

int ListSavedClients(const OpenOptions& options, Env& env) {
  std::unique_ptr<InputStream> in = OpenOrSay(env, options.file);
  if (!in) return 2;
  std::vector<std::string> lines;
  const int status = ReadClientRows(*in, options.file, env, [&](const ClientRow& row) {
    std::string why = CheckIdentityTexts(row);
    if (!why.empty()) return why;
    const ClientRecord rec = Estimated(row.inputs);
    std::string line = ClientListLine(row.caseId, row.identity[ClientName], row.identity[ClientSsn],
                                      rec.results.TotalIncome, rec.results.NetBalance);
    line.pop_back();  // the line end, which Printable would escape
    lines.push_back(Printable(line) + "\n");
    return why;
  });
  if (status == 2) return 2;
  std::string out;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) out += *it;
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
  }
  if (parsed.operands.size() > 1) return "one FILE at most";
  if (!parsed.operands.empty()) options.file = parsed.operands[0];
  if (options.message == "-" && options.file == "-")
    return "the clients and the message cannot both come from standard input";
  return "";
}

int PrintSavedClients(const PrintOptions& options, Env& env) {
  // The preparer's lines are read once, before anything is printed, so that
  // a missing or short message file prints nothing.
  const std::string messageName = options.message.empty() ? kCustomMessageFile : options.message;
  PreparerLines preparer;
  {
    std::unique_ptr<InputStream> message = OpenOrSay(env, messageName);
    if (!message) return 2;
    try {
      std::unique_ptr<LineSource> lines = InputLines(std::move(message), messageName);
      preparer = ReadPreparerLines(*lines, messageName);
    } catch (const RuntimeError& e) {
      Say(env, e.detail());
      return 2;
    }
  }
  std::unique_ptr<InputStream> in = OpenOrSay(env, options.file);
  if (!in) return 2;
  std::unique_ptr<ByteSink> sink = ToolOutput(env);
  ClientRecord rec;
  try {
    const int status = ReadClientRows(*in, options.file, env, [&](const ClientRow& row) {
      std::string why = FillAsKeyed(row, rec);
      if (!why.empty()) return why;
      // F7's page, through a printer channel of its own as every job has.
      OutputChannel out(*sink, OutputChannel::Kind::kPrinter);
      WriteEstimateReport(rec, preparer, out);
      out.Flush();
      return why;
    });
    sink->Close();
    return status;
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
