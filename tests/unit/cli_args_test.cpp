// The one parser of every tool's options: the GNU forms and their errors.
#include "tools/cli_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace est {
namespace {

enum { kFlag, kOther, kValue, kVerbose, kVerboseToo };
constexpr CliOption kTable[] = {
    {kFlag, "flag", 'f'},  {kOther, "other", 'o'},       {kValue, "value", 'v', true},
    {kVerbose, "verbose"}, {kVerboseToo, "verbose-too"},
};

// The options as "id=value" and the operands in brackets, or "!why".
std::string Parse(std::vector<std::string> args, bool stopAtOperand = false) {
  CliArgs parsed;
  const std::string why = ParseCliArgs(args, kTable, parsed, stopAtOperand);
  if (!why.empty()) return "!" + why;
  std::string out;
  for (const auto& [id, value] : parsed.given) out += std::to_string(id) + "=" + value + " ";
  for (const std::string& operand : parsed.operands) out += "[" + operand + "]";
  return out;
}

TEST(CliArgs, GnuFormsAndErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* parsed;
  } cases[] = {
      {{}, ""},
      {{"a", "--flag", "b"}, "0= [a][b]"},
      {{"-fo", "-vX", "-v", "Y", "--value=Z", "--value", "W"}, "0= 1= 2=X 2=Y 2=Z 2=W "},
      {{"-ofvX"}, "1= 0= 2=X "},
      {{"--value="}, "2= "},
      {{"-", "--", "--flag", "-f"}, "[-][--flag][-f]"},
      {{"--value", "--flag"}, "2=--flag "},
      {{"--bogus"}, "!unknown option '--bogus'"},
      {{"-fx"}, "!unknown option '-x'"},
      // The start of one long option's name stands for it; a whole name
      // wins over the longer names it starts.
      {{"--fla", "--o", "--val=Z", "--va", "W", "--verbose", "--verbose-"}, "0= 1= 2=Z 2=W 3= 4= "},
      {{"--verb"}, "!option '--verb' is ambiguous; possibilities: '--verbose' '--verbose-too'"},
      {{"--flags"}, "!unknown option '--flags'"},
      {{"--fl=1"}, "!option '--flag' takes no value"},
      {{"--val"}, "!option '--value' needs a value"},
      {{"--flag=1"}, "!option '--flag' takes no value"},
      {{"--value"}, "!option '--value' needs a value"},
      {{"-v"}, "!option '-v' needs a value"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.args), c.parsed) << testing::PrintToString(c.args);
  // A command word ends the program's own options.
  EXPECT_EQ(Parse({"-f", "word", "--flag", "--bogus"}, true), "0= [word][--flag][--bogus]");
}

}  // namespace
}  // namespace est
