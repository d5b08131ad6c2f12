// The command line of every tool, read from one table of options per tool
// by one parser, in the GNU manner: options and operands in any order, "--"
// ends the options, "-" alone is an operand (standard input), a value as
// "--name=VALUE", "--name VALUE", "-xVALUE" or "-x VALUE", and flags grouped
// as "-ab". A tool parses into its own options struct before it runs.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace est {

struct CliOption {
  int id;                 // the tool's own code for the option
  std::string_view name;  // the long form, without "--"
  char letter = 0;        // the short form, or 0 for none
  bool hasValue = false;
};

struct CliArgs {
  // The options given, in the order given: the option's id and its value.
  std::vector<std::pair<int, std::string>> given;
  std::vector<std::string> operands;
};

// Reads `args` against `table`. With `stopAtOperand`, the first operand and
// everything after it are operands (a command word ends the program's own
// options). Returns "" or what is wrong, for the usage message:
// "unknown option '--x'", "option '--file' needs a value",
// "option '--f' is ambiguous; possibilities: '--file' '--full'".
std::string ParseCliArgs(std::span<const std::string> args, std::span<const CliOption> table,
                         CliArgs& out, bool stopAtOperand = false);

}  // namespace est
