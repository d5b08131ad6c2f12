// The forms of the command-line tools' messages, and their inputs read as
// lines. The tools reach the system through an Env alone, so that a test
// runs them on the in-memory one.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace est {

// The program's name, first in every message.
inline constexpr std::string_view kProgramName = "est1040";

// `text` with every byte that a terminal would not show as itself written
// as \xHH (a backslash as \\, a bidirectional override as \u+HHHH), so that
// no message can move the cursor, change the colours or turn around the
// text of the terminal it is read on. UTF-8 characters other than controls
// are kept.
std::string Printable(std::string_view text);
// The same for a whole output bound for a terminal (rows, printed pages):
// its line ends (LF, CR LF) and form feeds go as they are.
std::string PrintableLines(std::string_view text);

// "est1040: MESSAGE" and a line end on standard error, made printable.
void Say(Env& env, std::string_view message);

// The text of an errno value, for "FILE: REASON".
std::string Reason(int err);

// "standard output: REASON": what every tool says when its output fails.
std::string OutputFailure(int err);

// Standard output for a tool's long output (an export, a report, printed
// pages): written in blocks of 256 KiB, so that a long run costs few
// writes. A write that fails throws RuntimeError "standard output: REASON",
// the form of every tool's messages.
std::unique_ptr<ByteSink> ToolOutput(Env& env);
// The same for printed pages (the printed estimate, the names report, the
// labels): the output ends at its last form feed, as a job piped to a print
// command does. A spooler starts a sheet for the line end after the last
// form feed, so `est1040 print | lp` would put a blank one behind the job;
// a line end held back is sent when more of the output follows.
std::unique_ptr<ByteSink> PrintedOutput(Env& env);
// `sink` with each write made as PrintableLines makes it: for printed pages
// bound for a terminal, which a printer channel hands over a whole line at
// a time.
std::unique_ptr<ByteSink> ShownLines(std::unique_ptr<ByteSink> sink);

// Opens a tool's input by name ("-" standard input), or says
// "est1040: NAME: REASON" and gives nullptr.
std::unique_ptr<InputStream> OpenInputOrSay(Env& env, const std::string& name,
                                            FileOrigin* origin = nullptr);

// Help or version text on standard output: 0, or 1 when it cannot be written
// (with the reason on standard error).
int WriteHelp(Env& env, std::string_view text);

// A usage error of `tool` ("estimate", or "" for the program): the reason,
// the tool's usage lines and where the help is, on standard error. Returns 2.
int UsageError(Env& env, std::string_view tool, std::string_view why, std::string_view usage);

// An input read as lines, for the tools that read the names file: a line
// ends at LF and a CR before it is dropped, as LineSource says. A read
// failure throws RuntimeError naming `name`.
std::unique_ptr<LineSource> InputLines(std::unique_ptr<InputStream> input, std::string name);

}  // namespace est
