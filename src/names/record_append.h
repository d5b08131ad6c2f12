// How a save appends its records to the files that keep them: every file
// locked (in the order given, each within the Env's bounded wait) and looked
// at before any is written, a broken last line completed first (its quote
// closed in a file of quoted texts), a header for a new file, and when a
// write fails every file cut back to what it held, so that a save lands in
// all of its files or in none. Built on the Env's plain calls alone, so that
// every Env and every file shares it.
#pragma once
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace est {

// What an append adds around a record, beyond completing a broken last line.
struct AppendRules {
  // Written first to an empty file (a new one among them), in the same
  // write: a header that two copies saving at once never both write. A file
  // that holds bytes and begins with another is given to `recast`; without
  // one nothing is saved (75).
  std::string_view header;
  // The records quote their texts and never hold a line end (CSV): a broken
  // last line left inside a quoted value gets its closing quote before its
  // line end, so that the broken line cannot swallow the record after it.
  bool quotedTexts = false;
  // For a file that begins with another header (columns of another version
  // of the program, or in another order): the record as that file takes it,
  // given the file's first line without its line end, or nothing when the
  // file cannot take it whole.
  std::function<std::optional<std::string>(std::string_view firstLine)> recast{};
  // Where a record goes on when its file cannot take it: the name of the
  // next file after `name`, locked and looked at in its turn, or "" when
  // there is none (75).
  std::function<std::string(const std::string& name)> continuedIn{};
};

// Whether `line` leaves a double-quoted value open: an odd number of quotes.
bool LeavesQuoteOpen(std::string_view line);

// One record for one file.
struct PendingRecord {
  std::string name;
  std::string_view bytes;
  AppendRules rules;
};

// Appends each record to its file, in the order given, all or none: error 70
// when a lock is not had, 75 when a file begins with another header that no
// file of its chain takes the record under, and the
// error of a failed write after every file was cut back to its length
// before the save. A signal that would end the program waits until the
// writes are done; only a copy killed outright (SIGKILL, a power cut)
// between two writes can leave a record in some of the files and not in the
// others.
void AppendRecords(Env& env, std::initializer_list<PendingRecord> records);

inline void AppendRecord(Env& env, const std::string& name, std::string_view bytes,
                         const AppendRules& rules = {}) {
  AppendRecords(env, {PendingRecord{name, bytes, rules}});
}

}  // namespace est
