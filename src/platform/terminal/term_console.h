// The terminal backend: the shown page of the screen model drawn with
// ncursesw, keys read from the terminal, the bell and pauses on the real
// clock.
#pragma once
#include <memory>

#include "platform/console.h"

namespace est {

bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();

// Takes over the terminal; throws std::runtime_error, with nothing written,
// for one that cannot show the form (an unknown TERM, or a terminal without
// cursor addressing). The terminal is given back as it was when the
// console is destroyed, and also when a signal (SIGTERM, SIGHUP, SIGINT) or
// an uncaught failure ends the program.
std::unique_ptr<Console> OpenTerminalConsole();

}  // namespace est
