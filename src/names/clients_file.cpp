#include "names/clients_file.h"

#include <algorithm>
#include <charconv>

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

std::string CaseIdText(const DateTime& t, long process, unsigned save) {
  std::string out = CaseIdText(t);
  out.push_back(' ');
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, process).ptr);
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

std::string ClientsRow(const ClientRecord& rec, std::string_view caseId) {
  std::string row;
  AppendCsvText(row, caseId);
  for (int k = 1; k <= field::kLastScheduleA; ++k) {
    row.push_back(',');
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
  row.append("\r\n");
  return row;
}

}  // namespace est
