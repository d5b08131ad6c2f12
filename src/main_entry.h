// The program's command line: the interactive program without arguments,
// --help, --version and the command-line tools. It sits above both: a tool
// that finds a client (`open`) hands it back here, and the interactive
// program starts with it.
#pragma once

namespace est {
int MainEntry(int argc, char** argv);
}  // namespace est
