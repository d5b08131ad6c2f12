// The note a save of several files keeps beside them while it writes: what
// each file held and what it takes. A copy ended between its writes by what
// no program can catch (SIGKILL, a power cut) leaves the note behind, and
// the next save, holding every lock, completes that save from it (or takes
// back what landed of it) before it looks at the files, so that the files
// agree again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace est {

// The note's name beside the last file of a save: "taxclients.csv.pending".
std::string JournalName(const std::string& lastFile);

// One file of a save as the note keeps it.
struct JournalPart {
  AppendFile* file;
  uint64_t former;         // its length before the save
  std::string_view bytes;  // all that the save appends to it
};

// Writes the note for the save about to be made (one write, flushed).
// Throws as AppendFile::Write.
void WriteJournal(AppendFile& journal, const std::vector<JournalPart>& parts);

// Completes or takes back the save that `journal` notes, on `files` (in the
// order of the save, every one locked), then empties the note. A save whose
// first file took its bytes whole is completed: each later file that lacks
// its bytes (or holds a torn part of them) gets them. A save whose first
// file did not is taken back. A note that matches the files no more (they
// were changed by hand) is only emptied. Returns what it did, for the
// operator: empty when there was nothing to do.
std::string FinishHalfDoneSave(AppendFile& journal, const std::vector<AppendFile*>& files,
                               const std::vector<std::string>& names);

}  // namespace est
