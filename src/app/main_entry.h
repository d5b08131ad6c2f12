// The program's command line: the interactive program without arguments,
// --help, --version and the command-line tools.
#pragma once

#include "platform/env.h"

namespace est {
struct OpenedClient;
int MainEntry(int argc, char** argv);
// The interactive estimator; with `opened`, that client is on the form in
// place of a new one. Needs a terminal on standard input and output.
int RunInteractive(Env& env, const OpenedClient* opened = nullptr);
}  // namespace est
