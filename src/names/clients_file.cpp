#include "names/clients_file.h"

#include <algorithm>
#include <charconv>
#include <vector>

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

std::string CaseIdText(const DateTime& t, std::string_view copy, unsigned save) {
  std::string out = CaseIdText(t);
  out.push_back(' ');
  char digits[24];
  out.append(copy);
  out.push_back('-');
  out.append(digits, std::to_chars(digits, digits + sizeof digits, save).ptr);
  return out;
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
  const bool quoted = std::any_of(text.begin(), text.end(), CsvSpecial) ||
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

namespace {

bool StartsFormula(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\''; }

}  // namespace

std::string StoredText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  if (!text.empty() && StartsFormula(text.front())) out.push_back('\'');
  for (char c : text) {
    if (const std::string_view utf8 = FieldCharacterUtf8(c); !utf8.empty())
      out.append(utf8);
    else
      out.push_back(c);
  }
  return out;
}

std::string FormText(std::string_view stored) {
  // Only a ' that the guard put there: an older row's text that begins
  // with ' and no formula sign keeps it.
  if (stored.size() >= 2 && stored[0] == '\'' && StartsFormula(stored[1])) stored.remove_prefix(1);
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    const std::string_view rest = stored.substr(i);
    if (rest.starts_with(kInvertedExclamationUtf8)) {
      out.push_back(kInvertedExclamation);
      ++i;
    } else if (rest.starts_with(kInvertedQuestionUtf8)) {
      out.push_back(kInvertedQuestion);
      ++i;
    } else {
      out.push_back(stored[i]);
    }
  }
  return out;
}

namespace {

void AppendValue(std::string& row, const ClientRecord& rec, int k) {
  switch (SourceOf(k)) {
    case Source::kRemembered:
      AppendCsvText(row, StoredText(rec.rememberedText[k]));
      break;
    case Source::kText:
      AppendCsvText(row, rec.fieldText[k]);
      break;
    case Source::kNumber:
      AppendNumber(row, rec.fieldValue[k]);
      break;
  }
}

constexpr int kCaseIdColumn = 0;
constexpr int kOtherColumn = -1;

// What each column of a header holds: CaseId, a field, or a column this
// program does not know; nothing when a column of the row is missing or
// named twice, or a name is quoted other than whole (a header this program
// would not read the same way).
std::optional<std::vector<int>> ColumnsOf(std::string_view firstLine) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (firstLine.starts_with(kByteOrderMark)) firstLine.remove_prefix(kByteOrderMark.size());
  std::vector<int> columns;
  bool seen[field::kLastScheduleA + 1] = {};
  for (size_t at = 0;;) {
    const size_t comma = firstLine.find(',', at);
    std::string_view name =
        firstLine.substr(at, comma == std::string_view::npos ? comma : comma - at);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
      name = name.substr(1, name.size() - 2);
    if (name.find('"') != std::string_view::npos) return std::nullopt;
    int column = name == "CaseId" ? kCaseIdColumn : kOtherColumn;
    for (int k = 1; k <= field::kLastScheduleA && column == kOtherColumn; ++k)
      if (name == field::Name(k)) column = k;
    if (column != kOtherColumn) {
      if (seen[column]) return std::nullopt;
      seen[column] = true;
    }
    columns.push_back(column);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  for (bool has : seen)
    if (!has) return std::nullopt;
  return columns;
}

}  // namespace

std::string ClientsRow(const ClientRecord& rec, std::string_view caseId) {
  std::string row;
  AppendCsvText(row, caseId);
  for (int k = 1; k <= field::kLastScheduleA; ++k) {
    row.push_back(',');
    AppendValue(row, rec, k);
  }
  row.append("\r\n");
  return row;
}

std::optional<std::string> ClientsRowUnder(const ClientRecord& rec, std::string_view caseId,
                                           std::string_view firstLine) {
  const std::optional<std::vector<int>> columns = ColumnsOf(firstLine);
  if (!columns) return std::nullopt;
  std::string row;
  for (size_t i = 0; i < columns->size(); ++i) {
    if (i > 0) row.push_back(',');
    const int column = (*columns)[i];
    if (column == kCaseIdColumn)
      AppendCsvText(row, caseId);
    else if (column != kOtherColumn)
      AppendValue(row, rec, column);
  }
  row.append("\r\n");
  return row;
}

std::string ClientsFileName(int n) {
  if (n <= 1) return kClientsFileName;
  const std::string_view base(kClientsFileName);
  const size_t dot = base.rfind('.');
  return std::string(base.substr(0, dot)) + "-" + std::to_string(n) + std::string(base.substr(dot));
}

std::string ClientsFileContinuedIn(const std::string& name) {
  for (int n = 1; n < kClientsFiles; ++n)
    if (name == ClientsFileName(n)) return ClientsFileName(n + 1);
  return {};
}

}  // namespace est
