// The browser's entry: the interactive program on the page's console and
// storage. The page starts it once it holds the storage's lock.
#include "app/main_loop.h"
#include "platform/web/web_console.h"
#include "platform/terminal/term_cp437.h"
#include "platform/web/web_env.h"

int main() {
  est::WebEnv env;
  est::WebConsole console(est::cp437::ToUnicode);
  est::App app(console, env);
  return app.Run();
}
