#include "record/field_edit.h"

#include <algorithm>

#include "platform/plain_text.h"

namespace est {

namespace {

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";
// Code page 437: 173 is the inverted exclamation mark, 168 the inverted
// question mark.
constexpr char kPunctuation[] = "!\xAD@#$%^&*?\xA8()[]{}<>\\/`'-_+=;:,.~|";

void UpperCase(std::string& s) {
  for (char& c : s) c = FoldCase(c);
}
void LowerCase(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

bool Has(std::string_view options, char letter) {
  return options.find(letter) != std::string_view::npos;
}

}  // namespace

std::string PermittedCharacters(std::string_view kind) {
  std::string set;
  if (kind.empty()) {
    set.append(kLetters).append(kDigits).append(kPunctuation).append(" \"");
  } else if (kind == "L") {
    set = kLetters;
  } else if (kind == "N" || kind == "N2") {
    set = kDigits;
  } else if (kind == "N3") {
    set.append("-").append(kDigits);
  } else if (kind == "LN" || kind == "NL") {
    set.append(kLetters).append(kDigits);
  } else {
    set = kind;
  }
  return set;
}

size_t LastBlankPosition(std::string_view tmpl) {
  const size_t at = tmpl.find_last_of(' ');
  return at == std::string_view::npos ? 0 : at + 1;
}

std::string StartingWork(std::string_view tmpl, std::string_view rawText, std::string_view text) {
  std::string work(tmpl);
  std::replace(work.begin(), work.end(), '_', ' ');
  if (!rawText.empty()) {
    size_t next = 0;
    for (size_t i = 1; i <= tmpl.size() && next < rawText.size(); ++i)
      if (IsBlankPosition(tmpl, i)) work[i - 1] = rawText[next++];
  } else {
    for (size_t i = 1; i <= tmpl.size() && i <= text.size(); ++i)
      if (IsBlankPosition(tmpl, i)) work[i - 1] = text[i - 1];
  }
  return work;
}

std::string PostProcessEdit(std::string& work, std::string_view tmpl, std::string_view kind,
                            std::string_view options) {
  if (Has(options, 'U')) UpperCase(work);
  if (Has(options, 'L')) LowerCase(work);
  if (Has(options, '0'))
    for (size_t i = 1; i <= work.size(); ++i)
      if (IsBlankPosition(tmpl, i) && work[i - 1] == ' ') work[i - 1] = '0';
  std::string result = work;
  if (Has(options, 'T')) {
    work.erase(0, std::min(work.find_first_not_of(' '), work.size()));
    result = work;
    result.erase(result.find_last_not_of(' ') + 1);
  }
  if (kind == "N2") {
    work.erase(work.find_last_not_of(' ') + 1);
    work.insert(0, tmpl.size() - work.size(), ' ');
    result = work;
  }
  return result;
}

std::string BlankPositionsOf(std::string_view tmpl, std::string_view result) {
  std::string raw;
  for (size_t i = 1; i <= result.size(); ++i)
    if (IsBlankPosition(tmpl, i)) raw += result[i - 1];
  return raw;
}

}  // namespace est
