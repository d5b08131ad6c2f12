// What the clients fuzz target checks on any bytes taken as a clients file,
// read by `open --list`, `open KEY` and `print`: each ends with status 0, 1
// or 2; nothing they write to the terminal or the printer holds a raw
// control byte (line ends and the form feed apart) or a line past column 80;
// and they take the same rows: the same bad rows named, one printed page per
// good row, one list line per client among them. Shared by the fuzz target
// and the regression test over its inputs.
#pragma once
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/unit/cli_test_support.h"
#include "tools/clients_cli.h"

namespace est::clients_fuzz {

// "" when `out` holds no control byte but `allowed` and, unless it is
// messages, no line of more than 80 columns (a UTF-8 character taking one),
// else what is wrong.
inline std::string CheckShown(std::string_view out, std::string_view allowed, const char* what,
                              bool messages = false) {
  size_t column = 0;
  for (unsigned char c : out) {
    if (c == '\n') {
      column = 0;
      continue;
    }
    if ((c < 0x20 || c == 0x7f) && allowed.find(static_cast<char>(c)) == std::string_view::npos)
      return std::string("raw control byte ") + std::to_string(c) + " in " + what;
    if (!messages && c >= 0x20 && (c & 0xC0) != 0x80 && ++column > 80)
      return std::string("a line past column 80 in ") + what;
  }
  return "";
}

inline std::string Check(std::string_view bytes) {
  const std::string file(bytes);
  cli_test::ToolRun list;
  list.mem.files()["taxclients.csv"] = file;
  OpenOptions listOptions;
  listOptions.list = true;
  listOptions.file = "taxclients.csv";
  const int listed = ListSavedClients(listOptions, list.env);
  if (listed < 0 || listed > 2) return "list: exit status " + std::to_string(listed);
  if (std::string why = CheckShown(list.mem.output(), "", "the list"); !why.empty()) return why;
  if (std::string why = CheckShown(list.mem.errors(), "", "the list's messages", true);
      !why.empty())
    return why;
  // `open` reads the rows as the list does, whatever it looks for.
  OpenOptions openOptions;
  openOptions.file = "taxclients.csv";
  openOptions.key = "1";
  cli_test::ToolRun open;
  open.mem.files()["taxclients.csv"] = file;
  ClientRecord client;
  const int found = FindSavedClient(openOptions, open.env, client);
  if (found != 0 && found != 2) return "open: exit status " + std::to_string(found);
  if (listed != 2 && !open.mem.errors().starts_with(list.mem.errors()))
    return "open and the list name other rows";

  cli_test::ToolRun print;
  print.mem.files()["taxclients.csv"] = file;
  print.mem.files()["custom.msg"] = "Prepared by\r\nA. Preparer\r\nThank you\r\n";
  PrintOptions printOptions;
  printOptions.file = "taxclients.csv";
  const int printed = PrintSavedClients(printOptions, print.env);
  // A refused header: the list's 2 (a file it cannot use) is print's 1
  // (no page printed, as for bad data).
  if (printed != (listed == 2 ? 1 : listed)) return "print and the list end differently";
  if (print.mem.errors() != list.mem.errors()) return "print and the list name other rows";
  if (std::string why = CheckShown(print.mem.output(), "\r\f", "the printed pages"); !why.empty())
    return why;
  const std::string& pages = print.mem.output();
  const auto count = [](const std::string& s, char c) {
    return static_cast<size_t>(std::count(s.begin(), s.end(), c));
  };
  const size_t clients = count(list.mem.output(), '\n');
  if (count(pages, '\f') < clients) return "fewer printed pages than listed clients";
  if (clients == 0 && !pages.empty()) return "pages printed for no listed client";
  return "";
}

}  // namespace est::clients_fuzz
