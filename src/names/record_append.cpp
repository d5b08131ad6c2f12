#include "names/record_append.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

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

// The record goes on to the next file of its chain, which is locked in its
// turn (after every file before it, in the same order for every copy of
// the program); the file that could not take it stays locked until the end.
void GoOnToNextFile(Env& env, Target& t) {
  const AppendRules& rules = t.record->rules;
  const std::string next = rules.continuedIn ? rules.continuedIn(t.name) : std::string();
  if (next.empty())
    throw RuntimeError(errnum::kPathFileAccess,
                       t.name + " begins with other columns: nothing saved");
  t.passed.push_back(std::move(t.file));
  t.name = next;
  t.file = env.OpenAppend(next);
  if (!t.file->Lock())
    throw RuntimeError(errnum::kPermissionDenied, next + " is locked by another program");
}

// What goes before the record: the header of an empty file, or the end of
// a last line left without one (a copy ended between a short write and its
// cut-back), so that the record starts its own line and the broken line
// before it stays a line that is no record.
void Look(Env& env, Target& t) {
  const AppendRules& rules = t.record->rules;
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
  // Every file locked before any is looked at, in one order for every copy
  // of the program, so that no two copies saving at once each hold a file
  // the other waits for; the sizes, the writes and any cut-back are then
  // one step as other copies see them, and a cut-back never takes away a
  // record another copy appended.
  for (const PendingRecord& r : records) {
    Target& t = targets.emplace_back();
    t.record = &r;
    t.file = env.OpenAppend(r.name);
    t.name = r.name;
    if (!t.file->Lock())
      throw RuntimeError(errnum::kPermissionDenied, r.name + " is locked by another program");
  }
  for (Target& t : targets) Look(env, t);
  // A signal that would end the program waits until every file has its
  // record (or every file is cut back): ended between two writes, the
  // program would leave the client in one file only.
  const std::unique_ptr<Env::SignalHold> held = env.HoldEndingSignals();
  for (size_t i = 0; i < targets.size(); ++i) {
    Target& t = targets[i];
    std::string bytes;
    bytes.reserve(t.lead.size() + t.Bytes().size());
    bytes.append(t.lead).append(t.Bytes());
    try {
      // One write: a record is never torn by a second write nor interleaved
      // with another copy's.
      t.file->Write(bytes);
    } catch (const RuntimeError&) {
      // What this write left, and the records before it, are taken back
      // while the locks are still held.
      for (size_t j = i + 1; j-- > 0;) targets[j].file->Truncate(targets[j].former);
      throw;
    }
  }
}

}  // namespace est
