// The one way the program reaches the operating system: screen, keyboard,
// speaker, pause, date, files and printer. The terminal backend serves the
// operator; the scripted backend runs the whole program inside a test.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/text_screen.h"

namespace est {

// Where bytes go: an output file, the printer, standard output, a test buffer.
// Write throws RuntimeError when the destination fails.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Hands over a whole buffer of bytes, which a sink that writes behind the
  // caller may keep instead of copying; gives back a buffer for the caller to
  // fill next, of any size and of no use in its contents. Fails like Write.
  virtual std::string Give(std::string bytes) {
    Write(bytes);
    return bytes;
  }
  // Flushes and closes; a failure to flush throws like Write. Idempotent.
  virtual void Close() {}
};

// A text file read line by line. A line ends at LF; a CR before it is
// dropped, and so is a CR that ends the last line.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // False at the end of the file. A last line without its line end is read.
  virtual bool ReadLine(std::string& line) = 0;
  // The same next line, as a view that stays valid until the next read from
  // this source. A source with a buffer of its own hands out the line where
  // it lies; `scratch` holds it otherwise.
  virtual bool ReadLineView(std::string& scratch, std::string_view& line) {
    if (!ReadLine(scratch)) return false;
    line = scratch;
    return true;
  }
  virtual bool AtEnd() = 0;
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
  virtual std::unique_ptr<LineSource> OpenRead(const std::string& name) = 0;
  // Created or emptied; created readable and writable by the owner only.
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
  // fails on the first Write, so that the fault falls on an output step.
  virtual std::unique_ptr<ByteSink> OpenPrinter() = 0;
};

}  // namespace est
