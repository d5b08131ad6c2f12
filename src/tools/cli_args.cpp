#include "tools/cli_args.h"

namespace est {

std::string ParseCliArgs(std::span<const std::string> args, std::span<const CliOption> table,
                         CliArgs& out, bool stopAtOperand) {
  out = CliArgs{};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      out.operands.insert(out.operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      return "";
    }
    if (a.size() < 2 || a[0] != '-') {
      if (stopAtOperand) {
        out.operands.insert(out.operands.end(), args.begin() + static_cast<long>(i), args.end());
        return "";
      }
      out.operands.push_back(a);
      continue;
    }
    if (a[1] == '-') {
      const size_t eq = a.find('=');
      const std::string_view name = std::string_view(a).substr(2, eq == a.npos ? a.npos : eq - 2);
      const std::string shown = "--" + std::string(name);
      // The whole name, or else the start of exactly one, as getopt_long
      // takes them.
      const CliOption* option = nullptr;
      std::string candidates;
      int starts = 0;
      for (const CliOption& o : table) {
        if (o.name == name) {
          option = &o;
          starts = 1;
          break;
        }
        if (!name.empty() && o.name.starts_with(name)) {
          option = &o;
          ++starts;
          candidates += " '--" + std::string(o.name) + "'";
        }
      }
      if (starts > 1) return "option '" + shown + "' is ambiguous; possibilities:" + candidates;
      if (!option) return "unknown option '" + shown + "'";
      const std::string named = "--" + std::string(option->name);
      if (!option->hasValue) {
        if (eq != a.npos) return "option '" + named + "' takes no value";
        out.given.emplace_back(option->id, "");
      } else if (eq != a.npos) {
        out.given.emplace_back(option->id, a.substr(eq + 1));
      } else if (i + 1 < args.size()) {
        out.given.emplace_back(option->id, args[++i]);
      } else {
        return "option '" + named + "' needs a value";
      }
      continue;
    }
    // One or more letters; a letter that takes a value takes the rest.
    for (size_t k = 1; k < a.size(); ++k) {
      const CliOption* option = nullptr;
      for (const CliOption& o : table)
        if (o.letter != 0 && o.letter == a[k]) option = &o;
      const std::string shown = std::string("-") + a[k];
      if (!option) return "unknown option '" + shown + "'";
      if (!option->hasValue) {
        out.given.emplace_back(option->id, "");
        continue;
      }
      if (k + 1 < a.size())
        out.given.emplace_back(option->id, a.substr(k + 1));
      else if (i + 1 < args.size())
        out.given.emplace_back(option->id, args[++i]);
      else
        return "option '" + shown + "' needs a value";
      break;
    }
  }
  return "";
}

}  // namespace est
