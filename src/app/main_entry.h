// The program's command line: the interactive program without arguments,
// --help, --version and the command-line tools.
#pragma once

namespace est {
int MainEntry(int argc, char** argv);
}
