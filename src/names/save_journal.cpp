#include "names/save_journal.h"

#include <charconv>

#include "platform/runtime_error.h"

namespace est {

namespace {

constexpr std::string_view kTag = "est1040 save";

// A note is a line of its own and the record bytes: well under this.
constexpr uint64_t kMostNote = uint64_t{1} << 20;

bool ReadNumber(std::string_view& text, uint64_t& value) {
  if (!text.starts_with(' ')) return false;
  text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end == text.data()) return false;
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

}  // namespace

std::string JournalName(const std::string& lastFile) { return lastFile + ".pending"; }

void WriteJournal(AppendFile& journal, const std::vector<JournalPart>& parts) {
  std::string note(kTag);
  for (const JournalPart& p : parts)
    note.append(" ")
        .append(std::to_string(p.former))
        .append(" ")
        .append(std::to_string(p.bytes.size()));
  note.append("\n");
  for (const JournalPart& p : parts) note.append(p.bytes);
  // Whatever an earlier save left (it was finished before this one) goes.
  if (journal.Size() != 0 && !journal.Truncate(0))
    throw RuntimeError(errnum::kDeviceIoError, "the save's note cannot be emptied");
  journal.Write(note);
}

std::string FinishHalfDoneSave(AppendFile& journal, const std::vector<AppendFile*>& files,
                               const std::vector<std::string>& names) {
  const uint64_t size = journal.Size();
  if (size == 0) return {};
  std::string note;
  if (size <= kMostNote) {
    note.resize(static_cast<size_t>(size));
    int err = 0;
    note.resize(journal.ReadAt(note.data(), note.size(), 0, err));
  }
  // The note's line: the tag, then the former length and the length of the
  // bytes of each file.
  std::vector<uint64_t> former;
  std::vector<uint64_t> length;
  const size_t lineEnd = note.find('\n');
  std::string_view line =
      std::string_view(note).substr(0, lineEnd == std::string::npos ? 0 : lineEnd);
  bool whole = line.starts_with(kTag);
  if (whole) line.remove_prefix(kTag.size());
  while (whole && !line.empty()) {
    uint64_t f = 0;
    uint64_t n = 0;
    whole = ReadNumber(line, f) && ReadNumber(line, n);
    former.push_back(f);
    length.push_back(n);
  }
  uint64_t bytesTotal = 0;
  for (uint64_t n : length) bytesTotal += n;
  whole = whole && former.size() == files.size() && lineEnd != std::string::npos &&
          note.size() - lineEnd - 1 == bytesTotal;
  std::string told;
  if (whole) {
    std::vector<uint64_t> now;
    for (AppendFile* f : files) now.push_back(f->Size());
    // Every file as the note left it, or with part or all of its bytes:
    // anything else was changed since by hand and is left alone.
    bool matches = true;
    for (size_t i = 0; i < files.size(); ++i)
      matches = matches && now[i] >= former[i] && now[i] <= former[i] + length[i];
    const bool firstWhole = now[0] == former[0] + length[0];
    bool allWhole = true;
    for (size_t i = 0; i < files.size(); ++i)
      allWhole = allWhole && now[i] == former[i] + length[i];
    if (matches && !allWhole) {
      if (firstWhole) {
        // The client is in the first file: the others get their part.
        size_t at = lineEnd + 1 + length[0];
        for (size_t i = 1; i < files.size(); ++i) {
          const std::string_view part = std::string_view(note).substr(at, length[i]);
          at += length[i];
          if (now[i] == former[i] + length[i]) continue;
          if (now[i] != former[i] && !files[i]->Truncate(former[i]))
            throw RuntimeError(errnum::kDeviceIoError,
                               names[i] + " cannot be cut back to complete an unfinished save");
          files[i]->Write(part);
        }
        told = "an unfinished save was completed in " + names.back();
      } else {
        for (size_t i = files.size(); i-- > 0;)
          if (now[i] != former[i] && !files[i]->Truncate(former[i]))
            throw RuntimeError(errnum::kDeviceIoError,
                               names[i] + " cannot be cut back from an unfinished save");
        told = "an unfinished save was taken back from " + names.front();
      }
    }
  }
  if (!journal.Truncate(0))
    throw RuntimeError(errnum::kDeviceIoError, JournalName(names.back()) + " cannot be emptied");
  return told;
}

}  // namespace est
