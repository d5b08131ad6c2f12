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
#include <optional>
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

// A file opened for appending: the few calls a save is made of. The policy
// of a save (a broken last line completed, a header for a new file, both
// files or neither) sits above them, in the module that owns the file.
// Closing it (destroying it) releases its lock.
class AppendFile {
 public:
  virtual ~AppendFile() = default;
  // An exclusive lock on the whole file, against other copies of the program
  // that save to it, waited for within the Env's bound; false when it was
  // not had in that time. A file system without locks counts as locked.
  virtual bool Lock() = 0;
  // The file's length now.
  virtual uint64_t Size() = 0;
  // Up to `n` bytes at `offset` (fewer at the end); 0 with `err` set when the
  // file cannot be read (one that may only be written, say).
  virtual size_t ReadAt(char* buf, size_t n, uint64_t offset, int& err) = 0;
  // Appends `bytes` with one write call and flushes them to disk. Throws
  // RuntimeError when the write fails or falls short (61), leaving on the
  // file whatever part of it landed.
  virtual void Write(std::string_view bytes) = 0;
  // Cuts the file back to `size` and flushes that; false when it cannot.
  virtual bool Truncate(uint64_t size) = 0;
  // Whether the file opened is still the one under its name: false once it
  // was renamed away, removed or replaced (by another program, or a
  // colleague in a shared folder), when what is written would land in a
  // file nobody looks in.
  virtual bool StillUnderName() { return true; }
  // A file that this open made, still empty and still under its name, is
  // removed again: a save that was refused leaves no new file behind.
  virtual void RemoveIfMadeEmpty() {}
  // Whether everyone who may read or change this file may read and change
  // `other` as well. A note of a save is kept and acted on only then:
  // otherwise a colleague who may write the note, and not the files, could
  // have it cut or fill them, and one who may read it would read their
  // records.
  virtual bool ReachesNoFurther(AppendFile& other) {
    (void)other;
    return true;
  }
};

// Who placed a file that was opened to be read: in a folder that other users
// may write, the login of its owner when that is neither the user nor root
// (a file a colleague may have planted); empty otherwise.
struct FileOrigin {
  std::string plantedBy;
};

class Env {
 public:
  virtual ~Env() = default;

  // Files in the current directory (or the path given). Each throws
  // RuntimeError with the error table's number when the file system refuses.
  // No open waits: a name that is not a regular file (a FIFO, a device) is
  // refused with 75, "NAME is not a regular file".
  // In a folder that other users may write, no name is followed through
  // another user's link, no file with more than one link is opened, and no
  // FIFO or device of another user is written; each is refused with 75,
  // naming the owner. A file the user may not open names its owner and
  // what to do. `origin`, when given, tells who placed the file.
  virtual std::unique_ptr<LineSource> OpenRead(const std::string& name, FileOrigin* origin) = 0;
  std::unique_ptr<LineSource> OpenRead(const std::string& name) { return OpenRead(name, nullptr); }
  // Written whole or not at all: the bytes land under the name at Close, a
  // new file readable and writable by the owner only (and by the folder's
  // group, in a folder the group may write and others may not). Until then, and when
  // a Write or Close fails or the sink goes without Close, the name keeps
  // what it held.
  virtual std::unique_ptr<ByteSink> OpenWrite(const std::string& name) = 0;
  // Opens a regular file for appending, created mode 0600 when it is not
  // there (0660 and the folder's group in a folder the group may write and
  // others may not). In a folder others may write, a file that users
  // outside the folder's group could read or write is made private first
  // when it is the user's own, and refused (70, naming its owner) when it
  // is not. Throws RuntimeError as the opens above.
  virtual std::unique_ptr<AppendFile> OpenAppend(const std::string& name) = 0;
  // Holds back the signals that would end the program while the hold lives;
  // one that comes meanwhile is acted on when it goes. A save holds them over
  // its writes, so that it lands in every file or in none. An Env without
  // signals holds nothing (nullptr).
  struct SignalHold {
    virtual ~SignalHold() = default;
  };
  virtual std::unique_ptr<SignalHold> HoldEndingSignals() { return nullptr; }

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
  // This process's number, told apart from every other copy running now.
  virtual long ProcessId() = 0;
  // This copy of the program told apart from every other, on this machine,
  // in a container or on another machine sharing the folder: its process
  // number and a random part drawn once ("4711.9f86d081").
  virtual std::string CopyId() { return std::to_string(ProcessId()); }
  // The processor cores this process may run on; at least 1.
  virtual unsigned Cores() = 0;
  // An environment variable of the process ("HOME", "EST1040_SUPPORT"), or
  // nullopt when it is not set.
  virtual std::optional<std::string> Variable(const std::string& name) = 0;

  // The streams of the command-line tools. An input by name, "-" for
  // standard input: nullptr with `err` set when it cannot be opened or
  // cannot be read as a file (EISDIR for a directory). Unlike OpenRead, a
  // FIFO or a device is read.
  // A name in a folder others may write is opened under the rules of
  // OpenRead: a refusal throws RuntimeError naming it.
  virtual std::unique_ptr<InputStream> OpenInput(const std::string& name, int& err,
                                                 FileOrigin* origin) = 0;
  std::unique_ptr<InputStream> OpenInput(const std::string& name, int& err) {
    return OpenInput(name, err, nullptr);
  }
  virtual OutputStream& Out() = 0;
  virtual OutputStream& Err() = 0;
  // Whether standard output is a terminal (bytes written there that drive
  // the terminal would be acted on, not shown).
  virtual bool OutIsTerminal() { return false; }
  // Whether standard input is a terminal (someone types what is read).
  virtual bool InIsTerminal() { return false; }
  // One line for the operator on standard error (a settings file passed
  // over). The interactive program holds them until the terminal is its
  // own again.
  virtual void Notice(std::string_view line) { Err().Write(std::string(line) + "\n"); }
};

}  // namespace est
