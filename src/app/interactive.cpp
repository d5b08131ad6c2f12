#include <memory>
#include <stdexcept>
#include <string>

#include "app/main_loop.h"
#include "platform/terminal/term_console.h"

namespace est {

int RunInteractive(Env& env, const ClientRecord* opened) {
  if (!StandardInputIsTerminal()) {
    env.Err().Write(
        "est1040: standard input is not a terminal; the interactive estimator needs one\n"
        "(see est1040 --help for the command-line tools)\n");
    return 2;
  }
  if (!StandardOutputIsTerminal()) {
    // The screen would go into the file while the keys still come from the
    // terminal: the operator would type blind.
    env.Err().Write(
        "est1040: standard output is not a terminal; the interactive estimator needs one\n");
    return 2;
  }
  std::unique_ptr<Console> console;
  try {
    console = OpenTerminalConsole();
  } catch (const std::runtime_error& e) {
    // An unusable TERM, say: nothing was drawn, so a plain message will do.
    env.Err().Write(std::string("est1040: ") + e.what() + "\n");
    return 2;
  }
  App app(*console, env);
  if (opened) app.Open(*opened);
  return app.Run();
}

}  // namespace est
