// What the tools write to a terminal: every control byte of the inputs
// (names, clients, a batch CSV, the preparer's message) shown escaped, never
// acted on; to a file or a pipe, the bytes as they are.
#include <gtest/gtest.h>

#include <string>

#include "../unit/cli_test_support.h"
#include "tools/cli_io.h"
#include "tools/cli_tools.h"

namespace est {
namespace {

using cli_test::ToolRun;

TEST(TerminalOutput, ControlsAreEscapedAndCharactersKept) {
  const struct {
    std::string in, shown;
  } cases[] = {
      {"\x1b]52;c;cGF5bG9hZA==\x07", "\\x1b]52;c;cGF5bG9hZA==\\x07"},  // OSC 52, BEL
      {"A\x7f"
       "B",
       "A\\x7fB"},  // DEL
      {"\x9b"
       "2J",
       "\\x9b2J"},  // C1 raw
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},                                                // C1 in UTF-8
      {"evil\xe2\x80\xaetxt.exe", "evil\\u+202etxt.exe"},              // RLO
      {"\xe2\x81\xa6x\xe2\x81\xa9", "\\u+2066x\\u+2069"},              // isolates
      {"caf\xc3\xa9 \xe2\x80\x94 ok", "caf\xc3\xa9 \xe2\x80\x94 ok"},  // shown as they are
      {"A\xad"
       "B",
       "A\\xadB"},  // no UTF-8 character: a terminal would guess
      {"back\\slash", "back\\\\slash"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Printable(c.in), c.shown) << c.in;
    EXPECT_EQ(PrintableLines(c.in), c.shown) << c.in;
  }
  // A whole output keeps its own layout; a lone CR could hide a line.
  EXPECT_EQ(PrintableLines("a\r\nb\n\f\r\nc\rd\t"), "a\r\nb\n\f\r\nc\\x0dd\\x09");
  EXPECT_EQ(Printable("a\r\nb"), "a\\x0d\\x0ab");
}

constexpr std::string_view kHostile = "\x1b]0;PWNED\x07\xe2\x80\xae\x9b";

bool Raw(const std::string& out) {
  return out.find("\x1b]0;PWNED\x07\xe2\x80\xae\x9b") != std::string::npos;
}
bool Shown(const std::string& out) {
  return out.find("\\x1b]0;PWNED\\x07\\u+202e\\x9b") != std::string::npos &&
         out.find('\x1b') == std::string::npos && out.find('\x07') == std::string::npos;
}

// The CaseId is copied from the input to the first output column.
TEST(TerminalOutput, EstimateShowsACopiedCaseIdOnATerminalOnly) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    ToolRun t;
    t.mem.outIsTerminal = terminal;
    t.mem.files()["in.csv"] = "CaseId,W2Wages1\r\n\"" + std::string(kHostile) + "\",1000\r\n";
    EXPECT_EQ(RunEstimateCommand({"in.csv"}, t.env), 0) << t.mem.errors();
    EXPECT_EQ(Raw(t.mem.output()), !terminal) << t.mem.output();
    EXPECT_EQ(Shown(t.mem.output()), terminal) << t.mem.output();
    EXPECT_NE(t.mem.output().find('\n'), std::string::npos);  // the rows' own line ends
  }
}

// The preparer's lines close every page.
TEST(TerminalOutput, PrintShowsThePreparersLinesOnATerminalOnly) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    ToolRun t;
    t.mem.outIsTerminal = terminal;
    t.mem.files()["custom.msg"] =
        "Prepared by " + std::string(kHostile) + "\r\nline 2\r\nline 3\r\n";
    t.mem.files()["taxclients.csv"] = "CaseId,ClientName\r\n1994-02-14 09:00:00 1-1,SMITH\r\n";
    EXPECT_EQ(RunPrintCommand({}, t.env), 0) << t.mem.errors();
    EXPECT_EQ(Raw(t.mem.output()), !terminal) << t.mem.output();
    EXPECT_EQ(Shown(t.mem.output()), terminal) << t.mem.output();
    EXPECT_NE(t.mem.output().find("SMITH"), std::string::npos);
    EXPECT_NE(t.mem.output().find("\f"), std::string::npos);  // the page's own form feed
  }
}

// Messages name what the input held, escaped wherever they go.
TEST(TerminalOutput, MessagesShowTheInputsBytes) {
  ToolRun t;
  t.mem.files()["in.csv"] = std::string(kHostile) + "\r\n1\r\n";  // an unknown column
  EXPECT_EQ(RunEstimateCommand({"in.csv"}, t.env), 2);
  EXPECT_TRUE(Shown(t.mem.errors())) << t.mem.errors();
}

}  // namespace
}  // namespace est
