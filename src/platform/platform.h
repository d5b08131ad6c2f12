// The one way the program reaches the operating system: screen, keyboard,
// speaker, pause, date, files and printer. The terminal backend serves the
// operator; the scripted backend runs the whole program inside a test.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/line_source.h"
#include "platform/text_screen.h"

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

class Platform {
 public:
  virtual ~Platform() = default;

  virtual TextScreen& Screen() = 0;

  // Waits for one key, without echo. The shown page is on the terminal
  // before the wait begins.
  virtual Key ReadKey() = 0;
  // A waiting key, or nothing; does not wait.
  virtual std::optional<Key> PollKey() = 0;
  // Puts the shown page on the terminal now: for a message that must be seen
  // while a long step runs without a key wait (exporting, printing).
  virtual void ShowNow() {}

  virtual void Bell() = 0;
  // The 440 Hz tone of one clock tick (1/18.2 s): a refused key.
  virtual void Tone() = 0;
  // Waits whole seconds; a key press ends the wait early and stays queued.
  virtual void Pause(int seconds) = 0;

  virtual Date Today() = 0;
  // The local date and time of day, to the second.
  virtual DateTime Now() = 0;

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
  // file's last byte is not LF, the line end is completed first. An empty
  // file (a new one among them) gets `firstLine` before the record, in the
  // same write: a header that two copies saving at once never both write.
  virtual void AppendRecord(const std::string& name, std::string_view bytes,
                            std::string_view firstLine = {}) = 0;

  // One print job. Opening does not fail: a printer that cannot be reached
  // (a FIFO without a reader, say) fails on the first Write, so that the
  // fault falls on an output step.
  virtual std::unique_ptr<ByteSink> OpenPrinter() = 0;
};

}  // namespace est
