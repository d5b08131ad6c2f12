// Every tool run on a terminal over inputs that carry terminal controls
// (escape sequences, OSC 52, BEL, DEL, C1 controls raw and in UTF-8, a
// right-to-left override): the bytes that reach the terminal, standard
// output and standard error both, hold none of them.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "tmux_harness.h"

namespace est::term {
namespace {

// What a terminal would act on in `bytes`: "" when nothing, else where.
std::string FirstControl(const std::string& bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = p[i];
    const std::string where =
        "at " + std::to_string(i) + ": ..." + bytes.substr(i > 40 ? i - 40 : 0, 60) + "...";
    if (c == '\r' || c == '\n' || c == '\f') {
      ++i;
    } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xc2) || c > 0xf4) {
      return where;  // a C0 control, DEL, a raw C1 byte or no UTF-8 lead
    } else if (c < 0x80) {
      ++i;
    } else {
      const size_t n = c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
      if (i + n > bytes.size()) return where;
      char32_t cp = c & (0x7f >> n);
      for (size_t k = 1; k < n; ++k) cp = cp << 6 | (p[i + k] & 0x3f);
      if (cp <= 0x9f || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069))
        return where;
      i += n;
    }
  }
  return "";
}

TEST(ToolsOnATerminal, NoControlOfTheInputsReachesTheTerminal) {
  EST_REQUIRE_TMUX();
  const std::string hostile =
      "\x1b]52;c;cGF5bG9hZA==\x07\x1b[2J\x9b"
      "1m\xc2\x9b\x7f\xe2\x80\xae";
  char tmpl[] = "/tmp/est-hostile-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string inputs = tmpl;
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(inputs + "/" + name, std::ios::binary) << bytes;
  };
  put("taxnames.dat",
      "\"SMITH " + hostile + "\",\"12 ELM" + hostile + "\",\"X\",\"\",\"\",1,2,\"02-14-1994\"\r\n");
  put("taxclients.csv", "CaseId,ClientName,ClientPhone\r\n\"" + hostile + "\",SMITH,\r\n2,\"JONES" +
                            hostile + "\",\r\n3,DOE,555-123-4567\r\n");
  put("batch.csv", "CaseId,W2Wages1\r\n\"" + hostile + "\",1000\r\nx,\"" + hostile + "\"\r\n");
  put("custom.msg", "Prepared by " + hostile + "\r\nline 2\r\nline 3\r\n");

  const std::string prog = "'" + ProgramPath() + "'";
  const std::string runs[] = {
      "names report",
      "names labels",
      "names export --plain",
      "names export --lines",
      "estimate batch.csv",
      "print",
      "open --list",
      "open SMITH",
      "names report -f taxclients.csv",
      "print -f taxnames.dat",
      "estimate \"$(cat custom.msg)\"",
  };
  std::string script;
  for (const std::string& r : runs) script += prog + " " + r + " </dev/null; ";
  TmuxSession::Options o;
  // Messages to the terminal too; the program waits until the log runs.
  o.prelude = "cp '" + inputs + "'/* . && exec 2>&1 && while [ ! -e ../go ]; do sleep 0.02; done";
  TmuxSession t("/bin/sh", {"-c", script}, o);
  t.StartByteLog();
  std::ofstream(t.Dir() + "/go") << "";
  ASSERT_TRUE(t.WaitForExit(30000).has_value());
  const std::string bytes = t.LoggedBytes();
  EXPECT_EQ(FirstControl(bytes), "");
  // Each tool said something: the texts, escaped, and the messages.
  EXPECT_NE(bytes.find("SMITH \\x1b]52;c;"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\\u+202e"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("is not a names file"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("is not a clients file"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("is not laid out as the form holds it"), std::string::npos) << bytes;
  std::system(("rm -rf '" + inputs + "'").c_str());
}

}  // namespace
}  // namespace est::term
