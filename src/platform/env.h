// What the program reaches of the operating system apart from the console:
// files, the printer, the date and the clock. The POSIX Env serves a real
// run; the in-memory Env (scripted/) runs the program inside a test, and
// FaultEnv puts faults into either.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/line_source.h"

namespace est {

// Where bytes go: an output file, the printer, standard output, a test buffer.
// Write throws RuntimeError when the destination fails.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Flushes and closes; a failure to flush throws like Write. Idempotent.
  virtual void Close() {}
};

// Bytes in, in the order they come: a file or standard input of a tool.
class InputStream {
 public:
  virtual ~InputStream() = default;
  // Up to `n` bytes into `buf`; 0 at the end of the input, or 0 with `err`
  // set to the errno of a failure. Waits while nothing has come yet.
  virtual size_t Read(char* buf, size_t n, int& err) = 0;

  // An input that is a file can also be read at any offset, from several
  // threads at once. True, with the offset that the next Read reads from,
  // when it can.
  virtual bool Positioned(uint64_t& offset) {
    (void)offset;
    return false;
  }
  // Up to `n` bytes at `offset`, as Read brings them (0 at the end, or 0
  // with `err` set); the offset Read uses does not move. Only for an input
  // that is Positioned.
  virtual size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) {
    (void)buf;
    (void)n;
    (void)offset;
    err = ESPIPE;
    return 0;
  }
};

// Bytes out: standard output or standard error of a tool.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Writes all of `bytes`; the errno of the failure, or 0.
  virtual int Write(std::string_view bytes) = 0;
};

// `out` written in blocks of `block` bytes, bytes that would not fit in an
// empty block written directly. A failed write throws RuntimeError with the
// error table's number, naming `name`; Close reports a write the block held
// back.
std::unique_ptr<ByteSink> BlockSink(OutputStream& out, std::string name, size_t block);

// The run-time error number for an errno value of a file operation.
int ErrorNumberOf(int err);
// "custom.msg not found", "taxnames.dat cannot be written: disk full".
std::string DescribeError(const std::string& name, const char* what, int err);

struct Date {
  int year = 1994;
  int month = 1;
  int day = 1;
};

// A local date with its time of day (24-hour clock).
struct DateTime {
  Date date;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// What an append adds around a record, beyond completing a broken last line.
struct AppendRules {
  // Written first to an empty file (a new one among them), in the same
  // write: a header that two copies saving at once never both write.
  std::string_view header;
  // The records quote their texts and never hold a line end (CSV): a broken
  // last line left inside a quoted value gets its closing quote before its
  // line end, so that the broken line cannot swallow the record after it.
  bool quotedTexts = false;
};

// Whether `line` leaves a double-quoted value open: an odd number of quotes.
inline bool LeavesQuoteOpen(std::string_view line) {
  size_t quotes = 0;
  for (char c : line) quotes += c == '"' ? 1 : 0;
  return quotes % 2 == 1;
}

class Env {
 public:
  virtual ~Env() = default;

  // Files in the current directory (or the path given). Each throws
  // RuntimeError with the error table's number when the file system refuses.
  // No open waits: a name that is not a regular file (a FIFO, a device) is
  // refused with 75, "NAME is not a regular file".
  virtual std::unique_ptr<LineSource> OpenRead(const std::string& name) = 0;
  // Written whole or not at all: the bytes land under the name at Close, a
  // new file readable and writable by the owner only. Until then, and when
  // a Write or Close fails or the sink goes without Close, the name keeps
  // what it held.
  virtual std::unique_ptr<ByteSink> OpenWrite(const std::string& name) = 0;
  // Appends one record as one write on a descriptor opened for appending,
  // flushed to disk before the file is closed; on failure the file is cut
  // back to its former length and the error is thrown. Created mode 0600.
  // Other copies of the program are locked out from the size check to the
  // cut-back (70 when the lock is not had within a few seconds). When the
  // file's last byte is not LF, the line end is completed first; `rules`
  // may add a header and a closing quote.
  virtual void AppendRecord(const std::string& name, std::string_view bytes,
                            const AppendRules& rules = {}) = 0;

  // One print job. Opening does not fail: a printer that cannot be reached
  // (a FIFO without a reader, say) fails on the first Write, so that the
  // fault falls on an output step.
  virtual std::unique_ptr<ByteSink> OpenPrinter() = 0;
  // Called now and then (ten times a second) while a print job waits for its
  // printer, so that the interactive program keeps its screen up to date (a
  // resize repainted) while it reads no key. Kept by the Envs that wait.
  virtual void SetWaitHook(std::function<void()> hook) { (void)hook; }

  // The local date and time of day, to the second.
  virtual DateTime Now() = 0;
  Date Today() { return Now().date; }
  // The processor cores this process may run on; at least 1.
  virtual unsigned Cores() = 0;

  // The streams of the command-line tools. An input by name, "-" for
  // standard input: nullptr with `err` set when it cannot be opened or
  // cannot be read as a file (EISDIR for a directory). Unlike OpenRead, a
  // FIFO or a device is read.
  virtual std::unique_ptr<InputStream> OpenInput(const std::string& name, int& err) = 0;
  virtual OutputStream& Out() = 0;
  virtual OutputStream& Err() = 0;
};

}  // namespace est
