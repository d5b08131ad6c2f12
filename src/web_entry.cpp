// The browser's entry: the interactive program on the page's console and
// storage, as `est1040` and `est1040 open KEY` start it; and the tools the
// page runs on its storage (`open --list`, `print`, `names`), their output
// handed to the page.
#include <optional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "platform/terminal/term_cp437.h"
#include "platform/web/web_console.h"
#include "platform/web/web_env.h"
#include "tools/cli_tools.h"

namespace {

int Interactive(est::WebEnv& env, const est::ClientRecord* opened) {
  est::WebConsole console(est::cp437::ToUnicode);
  est::App app(console, env);
  if (opened) app.Open(*opened);
  return app.Run();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  est::WebEnv env;
  if (args.empty()) return Interactive(env, nullptr);
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "open") {
    std::optional<est::ClientRecord> found;
    const int status = est::RunOpenCommand(rest, env, found);
    return found ? Interactive(env, &*found) : status;
  }
  if (args[0] == "print") return est::RunPrintCommand(rest, env);
  if (args[0] == "names") return est::RunNamesCommand(rest, env);
  return 2;
}
