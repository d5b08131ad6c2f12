#include "names/clients_file.h"

#include <charconv>

#include "platform/runtime_error.h"

namespace est {

namespace {

// Which store holds a field's value in the row.
enum class Source { kRemembered, kText, kNumber };

Source SourceOf(int k) {
  if (k <= field::ClientSsn) return Source::kRemembered;
  if (k == field::FilingStatus || k == field::ChildBorn1993 || field::IsOwnerFlag(k))
    return Source::kText;
  return Source::kNumber;
}

void AppendNumber(std::string& row, int32_t v) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  row.append(digits, end);
}

void AppendPadded(std::string& out, int v, int width) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, v < 0 ? 0 : v).ptr;
  for (int n = static_cast<int>(end - digits); n < width; ++n) out.push_back('0');
  out.append(digits, end);
}

}  // namespace

std::string_view ClientsHeader() {
  static const std::string header = [] {
    std::string h = "CaseId";
    for (int k = 1; k <= field::kLastScheduleA; ++k) h.append(",").append(field::Name(k));
    return h + "\r\n";
  }();
  return header;
}

std::string CaseIdText(const DateTime& t) {
  std::string out;
  AppendPadded(out, t.date.year, 4);
  out.push_back('-');
  AppendPadded(out, t.date.month, 2);
  out.push_back('-');
  AppendPadded(out, t.date.day, 2);
  out.push_back(' ');
  AppendPadded(out, t.hour, 2);
  out.push_back(':');
  AppendPadded(out, t.minute, 2);
  out.push_back(':');
  AppendPadded(out, t.second, 2);
  return out;
}

void AppendCsvText(std::string& row, std::string_view text) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                      (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quoted) {
    row.append(text);
    return;
  }
  row.push_back('"');
  for (char c : text) {
    if (c == '"') row.push_back('"');
    row.push_back(c);
  }
  row.push_back('"');
}

std::string ClientsRow(const ClientRecord& rec, std::string_view caseId) {
  std::string row;
  AppendCsvText(row, caseId);
  for (int k = 1; k <= field::kLastScheduleA; ++k) {
    row.push_back(',');
    switch (SourceOf(k)) {
      case Source::kRemembered:
        AppendCsvText(row, rec.rememberedText[k]);
        break;
      case Source::kText:
        AppendCsvText(row, rec.fieldText[k]);
        break;
      case Source::kNumber:
        AppendNumber(row, rec.fieldValue[k]);
        break;
    }
  }
  row.append("\r\n");
  return row;
}

namespace {

// Rows go under the header this program writes: a file that begins with
// another (edited by hand, or by another program) would take rows that no
// reader could match to its columns, so it is left as it is.
void CheckHeader(Env& env) {
  std::unique_ptr<LineSource> file;
  try {
    file = env.OpenRead(kClientsFileName);
  } catch (const RuntimeError& e) {
    if (e.number() == errnum::kFileNotFound) return;  // the save creates it
    throw;
  }
  std::string first;
  const std::string_view header = ClientsHeader().substr(0, ClientsHeader().size() - 2);
  if (file->ReadLine(first) && first != header)
    throw RuntimeError(errnum::kPathFileAccess,
                       std::string(kClientsFileName) + " begins with other columns: nothing saved");
}

}  // namespace

void SaveClientRecord(Env& env, const ClientRecord& rec) {
  CheckHeader(env);
  env.AppendRecord(kClientsFileName, ClientsRow(rec, CaseIdText(env.Now())),
                   AppendRules{ClientsHeader(), true});
}

}  // namespace est
