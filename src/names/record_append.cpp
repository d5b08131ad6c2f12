#include "names/record_append.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "names/save_journal.h"
#include "platform/runtime_error.h"

namespace est {

bool LeavesQuoteOpen(std::string_view line) {
  return std::count(line.begin(), line.end(), '"') % 2 == 1;
}

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// One file of the save, opened and locked, with what it held before.
struct Target {
  const PendingRecord* record;
  std::unique_ptr<AppendFile> file;
  uint64_t former = 0;
  std::string lead{};  // written before the record: a header or a line's end
  std::string name{};  // the file's: the record's own, or one its chain went on to
  // The record in the file's own columns, when it begins with another header.
  std::optional<std::string> recast{};
  // The files of the chain that could not take the record, kept locked.
  std::vector<std::unique_ptr<AppendFile>> passed{};

  std::string_view Bytes() const { return recast ? std::string_view(*recast) : record->bytes; }
};

// Whether the last line of the file (after its last LF, up to `end`) leaves
// a quoted value open; read backwards in blocks, counting quotes, however
// long the line is. False when the file cannot be read.
bool LastLineLeavesQuoteOpen(AppendFile& file, uint64_t end) {
  char block[4096];
  size_t quotes = 0;
  for (uint64_t at = end; at > 0;) {
    const uint64_t from = at > sizeof block ? at - sizeof block : 0;
    int err = 0;
    const size_t want = static_cast<size_t>(at - from);
    if (file.ReadAt(block, want, from, err) != want) return false;
    const std::string_view got(block, want);
    const size_t lf = got.rfind('\n');
    const std::string_view tail = got.substr(lf == std::string_view::npos ? 0 : lf + 1);
    quotes += static_cast<size_t>(std::count(tail.begin(), tail.end(), '"'));
    if (lf != std::string_view::npos) break;
    at = from;
  }
  return quotes % 2 == 1;
}

// Rows go under the header the file began with: whether it begins with
// the record's own header, ended as a line may be, or alone in the file.
bool BeginsWithHeader(Target& t) {
  const std::string_view header = t.record->rules.header;
  const std::string_view columns = header.substr(0, header.size() - kLineEnd.size());
  std::string start(columns.size() + kLineEnd.size(), '\0');
  int err = 0;
  const size_t got = t.file->ReadAt(start.data(), start.size(), 0, err);
  if (err != 0)
    throw RuntimeError(ErrorNumberOf(err), DescribeError(t.name, "cannot be read", err));
  start.resize(got);
  const std::string_view rest = std::string_view(start).substr(std::min(got, columns.size()));
  const bool ends = rest == kLineEnd || rest.starts_with('\n') ||
                    (got == t.former && (rest.empty() || rest == "\r"));
  return start.starts_with(columns) && ends;
}

// The longest first line read as another header: far more than any
// version's columns need.
constexpr size_t kLongestHeader = size_t{1} << 16;

// A file that begins with another header (another version's columns, or
// the same in another order) takes the record as `recast` writes it under
// that header; false when it cannot take it whole, or when its first line
// is longer than any header.
bool TakesRecast(Target& t) {
  const AppendRules& rules = t.record->rules;
  if (!rules.recast) return false;
  std::string first(static_cast<size_t>(std::min<uint64_t>(t.former, kLongestHeader)), '\0');
  int err = 0;
  const size_t got = t.file->ReadAt(first.data(), first.size(), 0, err);
  if (err != 0)
    throw RuntimeError(ErrorNumberOf(err), DescribeError(t.name, "cannot be read", err));
  first.resize(got);
  const size_t lf = first.find('\n');
  if (lf == std::string::npos && got < t.former) return false;
  std::string_view line = std::string_view(first).substr(0, lf);
  if (line.ends_with('\r')) line.remove_suffix(1);
  t.recast = rules.recast(line);
  return t.recast.has_value();
}

// Opens and locks the record's file. A file renamed away or replaced while
// the lock was waited for is not the one under the name: it is let go and
// the name opened again, so that the save lands where every reader looks.
std::unique_ptr<AppendFile> OpenLocked(Env& env, const std::string& name) {
  for (int tries = 0;; ++tries) {
    std::unique_ptr<AppendFile> file = env.OpenAppend(name);
    if (!file->Lock()) {
      // Another copy holds it: a file this open made is that copy's now.
      throw RuntimeError(errnum::kPermissionDenied, name + " is locked by another program");
    }
    if (file->StillUnderName()) return file;
    if (tries == 3)
      throw RuntimeError(errnum::kPathFileAccess,
                         name + " keeps being replaced by another program: nothing saved");
  }
}

// Every file cut back to what it held before the save; the names of those
// that could not be, for the operator to put right.
std::string CutBack(std::vector<Target>& targets, size_t through) {
  std::string failed;
  for (size_t j = through + 1; j-- > 0;) {
    if (targets[j].file->Truncate(targets[j].former)) continue;
    failed += failed.empty() ? "" : " and ";
    failed += targets[j].name;
  }
  return failed;
}

[[noreturn]] void ThrowCutBackFailed(const RuntimeError& e, const std::string& failed) {
  throw RuntimeError(e.number(), e.detail() + "; " + failed +
                                     " could not be cut back and holds part of this save");
}

// The record goes on to the next file of its chain, which is locked in its
// turn (after every file before it, in the same order for every copy of
// the program); the file that could not take it stays locked until the end.
void GoOnToNextFile(Env& env, Target& t) {
  const AppendRules& rules = t.record->rules;
  const std::string next = rules.continuedIn ? rules.continuedIn(t.name) : std::string();
  if (next.empty())
    throw RuntimeError(errnum::kPathFileAccess,
                       t.name + " begins with other columns: nothing saved");
  std::unique_ptr<AppendFile> file = OpenLocked(env, next);
  t.passed.push_back(std::move(t.file));
  t.name = next;
  t.file = std::move(file);
}

// What goes before the record: the header of an empty file, or the end of
// a last line left without one (a copy ended between a short write and its
// cut-back), so that the record starts its own line and the broken line
// before it stays a line that is no record.
void Look(Env& env, Target& t) {
  const AppendRules& rules = t.record->rules;
  // Looked at afresh each time: a save completed from its note changes what
  // the file holds.
  t.lead.clear();
  t.recast.reset();
  for (;;) {
    t.former = t.file->Size();
    if (t.former == 0) {
      t.lead = rules.header;
      return;
    }
    if (rules.header.empty() || BeginsWithHeader(t) || TakesRecast(t)) break;
    GoOnToNextFile(env, t);
  }
  char last = '\n';
  int err = 0;
  // A file we may only write is appended to without the look.
  if (t.file->ReadAt(&last, 1, t.former - 1, err) != 1 || last == '\n') return;
  // Inside a quoted value a line end is text: the quote is closed first.
  if (rules.quotedTexts && LastLineLeavesQuoteOpen(*t.file, t.former))
    t.lead = "\"\r\n";
  else
    t.lead = last == '\r' ? "\n" : kLineEnd;
}

}  // namespace

void AppendRecords(Env& env, std::initializer_list<PendingRecord> records) {
  std::vector<Target> targets;
  targets.reserve(records.size());
  // A save of several files keeps a note of itself beside them while it
  // writes, for the next save to finish it should this copy be ended
  // between its writes by what no program can catch.
  std::unique_ptr<AppendFile> journal;
  // A save refused before anything is written leaves no new empty file
  // behind: an empty names file would lock colleagues out as surely as a
  // full one.
  auto removeMade = [&] {
    for (Target& t : targets) t.file->RemoveIfMadeEmpty();
    if (journal) journal->RemoveIfMadeEmpty();
  };
  // Every file locked before any is looked at, in one order for every copy
  // of the program, so that no two copies saving at once each hold a file
  // the other waits for; the sizes, the writes and any cut-back are then
  // one step as other copies see them, and a cut-back never takes away a
  // record another copy appended.
  std::vector<std::string> bytes;
  std::unique_ptr<Env::SignalHold> held;
  try {
    for (const PendingRecord& r : records) {
      std::unique_ptr<AppendFile> file = OpenLocked(env, r.name);
      Target& t = targets.emplace_back();
      t.record = &r;
      t.name = r.name;
      t.file = std::move(file);
    }
    if (targets.size() > 1) {
      try {
        journal = OpenLocked(env, JournalName(targets.back().record->name));
      } catch (const RuntimeError&) {
        // A folder where files cannot be made (the office's files made
        // beforehand), say: the save goes on without its note, as a save
        // of one file does.
      }
    }
    // Each record's file found first (its chain followed), so that a save
    // left half done is finished in the files it was written to.
    for (Target& t : targets) Look(env, t);
    // A note that users may read or write who may not read and change every
    // file (a colleague's, beside files of an older version kept to their
    // owner) is neither acted on nor written: the save goes on without it.
    for (Target& t : targets) {
      if (!journal || journal->ReachesNoFurther(*t.file)) continue;
      if (journal->Size() != 0)
        env.Notice("est1040: " + JournalName(targets.back().record->name) +
                   " was passed over: users who may not use " + t.name + " may use it");
      journal->RemoveIfMadeEmpty();
      journal.reset();
    }
    if (journal) {
      std::vector<AppendFile*> files;
      std::vector<std::string> names;
      for (Target& t : targets) {
        files.push_back(t.file.get());
        names.push_back(t.name);
      }
      const std::string told = FinishHalfDoneSave(*journal, files, names);
      if (!told.empty()) {
        env.Notice("est1040: " + told);
        for (Target& t : targets) Look(env, t);
      }
    }
    for (Target& t : targets) {
      std::string& b = bytes.emplace_back();
      b.reserve(t.lead.size() + t.Bytes().size());
      b.append(t.lead).append(t.Bytes());
    }
    // A signal that would end the program waits until every file has its
    // record (or every file is cut back): ended between two writes, the
    // program would leave the client in one file only.
    held = env.HoldEndingSignals();
    if (journal) {
      std::vector<JournalPart> parts;
      for (size_t i = 0; i < targets.size(); ++i)
        parts.push_back(JournalPart{targets[i].file.get(), targets[i].former, bytes[i]});
      WriteJournal(*journal, parts);
    }
  } catch (const RuntimeError&) {
    removeMade();
    throw;
  }
  // The note goes once the files agree again: the save whole, or taken back.
  auto clearNote = [&] {
    if (journal) journal->Truncate(0);
  };
  for (size_t i = 0; i < targets.size(); ++i) {
    try {
      // One write: a record is never torn by a second write nor interleaved
      // with another copy's.
      targets[i].file->Write(bytes[i]);
    } catch (const RuntimeError& e) {
      // What this write left, and the records before it, are taken back
      // while the locks are still held.
      const std::string failed = CutBack(targets, i);
      // Kept, the note lets the next save complete what could not be cut.
      if (!failed.empty()) ThrowCutBackFailed(e, failed);
      clearNote();
      removeMade();
      throw;
    }
  }
  // A file renamed away or replaced after it was opened holds the record
  // where no reader finds it: the save is taken back and reported.
  for (const Target& t : targets) {
    if (t.file->StillUnderName()) continue;
    const RuntimeError moved(errnum::kPathFileAccess,
                             t.name +
                                 " was moved or replaced while the client was saved: "
                                 "nothing saved, save again");
    const std::string failed = CutBack(targets, targets.size() - 1);
    if (!failed.empty()) ThrowCutBackFailed(moved, failed);
    clearNote();
    throw moved;
  }
  clearNote();
}

}  // namespace est
