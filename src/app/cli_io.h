// What the command-line tools reach of the system, in one thin place: an
// input by name ("-" is standard input), standard output and standard error,
// and the forms of their messages. The tools see only these interfaces, so a
// test gives them strings in place of descriptors.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace est {

// Bytes in, in the order they come.
class CliInput {
 public:
  virtual ~CliInput() = default;
  // Up to `n` bytes into `buf`; 0 at the end of the input, or 0 with `err`
  // set to the errno of a failure. Waits while nothing has come yet.
  virtual size_t Read(char* buf, size_t n, int& err) = 0;
};

// Bytes out.
class CliOutput {
 public:
  virtual ~CliOutput() = default;
  // Writes all of `bytes`; the errno of the failure, or 0.
  virtual int Write(std::string_view bytes) = 0;
};

class CliStreams {
 public:
  virtual ~CliStreams() = default;
  // The input `name`, "-" for standard input; nullptr with `err` set when it
  // cannot be opened or cannot be read as a file (EISDIR for a directory).
  virtual std::unique_ptr<CliInput> OpenInput(const std::string& name, int& err) = 0;
  virtual CliOutput& Out() = 0;
  virtual CliOutput& Err() = 0;
};

// Descriptors 0, 1 and 2 and the files of the file system.
CliStreams& SystemStreams();

// The cores this process may run on (at least 1).
unsigned UsableCores();

// The program's name, first in every message.
inline constexpr std::string_view kProgramName = "est1040";

// `text` with every byte that a terminal would not show as itself written
// as \xHH (a backslash as \\), so that no message can move the cursor or
// change the colours of the terminal it is read on. UTF-8 characters other
// than controls are kept.
std::string Printable(std::string_view text);

// "est1040: MESSAGE" and a line end on standard error, made printable.
void Say(CliStreams& io, std::string_view message);

// The text of an errno value, for "FILE: REASON".
std::string Reason(int err);

// Help or version text on standard output: 0, or 1 when it cannot be written
// (with the reason on standard error).
int WriteHelp(CliStreams& io, std::string_view text);

// A usage error of `tool` ("estimate", or "" for the program): the reason,
// the tool's usage lines and where the help is, on standard error. Returns 2.
int UsageError(CliStreams& io, std::string_view tool, std::string_view why, std::string_view usage);

// An input read as lines, for the tools that read the names file: a line
// ends at LF and a CR before it is dropped, as LineSource says. A read
// failure throws RuntimeError naming `name`.
std::unique_ptr<LineSource> InputLines(std::unique_ptr<CliInput> input, std::string name);

}  // namespace est
