// `est1040 open` and `est1040 print`: the clients file read back. `open KEY`
// finds a saved client and starts the interactive program with it on the
// form; `open --list` lists the saved clients; `print` writes the printed
// estimate of every client of a file to standard output. The file is read
// line by line, each row with the estimate tool's reader and checks; the
// parts below are what the tests drive without a terminal.
#pragma once
#include <string>
#include <vector>

#include "names/clients_file.h"
#include "record/client_record.h"
#include "tools/cli_io.h"
#include "tools/client_fill.h"

namespace est {

struct OpenOptions {
  bool help = false;
  bool list = false;
  std::string file;  // the clients file, "taxclients.csv" by default
  std::string key;   // a social security number or a client's name
  // No file named: taxclients.csv is read on into the files it was
  // continued in (taxclients-2.csv, ...), as far as they exist.
  bool continued = true;
};
std::string ParseOpenArgs(const std::vector<std::string>& args, OpenOptions& options);

// The newest row (the last in the file) of the client whose social security
// number has the digits of options.key (or, given four, ends with them), or
// failing that whose name begins with it, letter case and blanks ignored,
// filled into `client` as if keyed. Bad rows are named on standard error and
// passed over. 0 found; 2 no match, several clients matching (listed on
// standard output as --list lists them), or a file that cannot be opened or
// has a wrong header (said on standard error).
int FindSavedClient(const OpenOptions& options, Env& env, ClientRecord& client);

// One line of the list, within 80 columns whatever the texts hold: date and
// time, name, the social security number with only its last four digits
// shown, total income and net balance in whole dollars.
std::string ClientListLine(std::string_view caseId, std::string_view name, std::string_view ssn,
                           int32_t totalIncome, int32_t netBalance);
// What tells one client from another: the digits of the social security
// number, or the name (letter case and blanks ignored) when it has none.
std::string ClientKey(std::string_view name, std::string_view ssn);
// Every saved client once, by its newest row, newest first, one line each on
// standard output.
int ListSavedClients(const OpenOptions& options, Env& env);

struct PrintOptions {
  bool help = false;
  std::string file = kClientsFileName;  // "-" is standard input
  bool continued = true;                // as OpenOptions::continued
  // The preparer's lines; when empty, custom.msg from the folders that the
  // interactive program looks in.
  std::string message;
};
std::string ParsePrintArgs(const std::vector<std::string>& args, PrintOptions& options);
// The printed estimate of every good row, as F7 prints it, on standard
// output. 0 done; 1 rows were bad or the output failed; 2 an input that
// cannot be opened, a message file of fewer than three lines, or a wrong
// header (nothing printed).
int PrintSavedClients(const PrintOptions& options, Env& env);

}  // namespace est
