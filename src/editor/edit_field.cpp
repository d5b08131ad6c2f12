#include "editor/edit_field.h"

#include <algorithm>
#include <optional>

namespace est {

namespace {

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";
// Code page 437: 173 is the inverted exclamation mark, 168 the inverted
// question mark.
constexpr char kPunctuation[] = "!\xAD@#$%^&*?\xA8()[]{}<>\\/`'-_+=;:,.~|";

// The action of a terminating key, or nothing for any other key.
std::optional<int16_t> TerminatingAction(Key key) {
  using namespace edit_action;
  if (!key.extended) {
    switch (key.code) {
      case keys::kEnter:
        return kEnter;
      case keys::kTab:
        return kTab;
      case keys::kEsc:
        return kEsc;
      default:
        return std::nullopt;
    }
  }
  switch (key.code) {
    case keys::kDown:
      return kEnter;
    case keys::kUp:
    case keys::kShiftTab:
      return kUp;
    case keys::kF5:
      return kF5;
    case keys::kF7:
      return kF7;
    case keys::kF8:
      return kF8;
    case keys::kF6:
      return kF6;
    case keys::kF10:
      return kF10;
    case keys::kF1:
      return kF1;
    case keys::kF2:
      return kF2;
    case keys::kF3:
      return kF3;
    case keys::kF4:
      return kF4;
    case keys::kF9:
      return kF9;
    default:
      return std::nullopt;
  }
}

class Editor {
 public:
  Editor(TextScreen& screen, std::string_view tmpl, int16_t row, int16_t column)
      : screen_(screen), tmpl_(tmpl), row_(row), column_(column) {}

  bool IsBlankPosition(size_t pos) const {  // pos from 1
    return pos >= 1 && pos <= tmpl_.size() && tmpl_[pos - 1] == ' ';
  }
  void MoveNext() {
    for (size_t i = position + 1; i <= work.size(); ++i)
      if (IsBlankPosition(i)) {
        position = i;
        return;
      }
  }
  void MovePrevious() {
    for (size_t i = position; i-- > 1;)
      if (IsBlankPosition(i)) {
        position = i;
        return;
      }
  }
  void Draw() {
    screen_.SetCursorVisible(false);
    screen_.Locate(row_, column_);
    screen_.Write(work);
    // A template without a blank position leaves the cursor on its first
    // character.
    const int offset = position == 0 ? 0 : static_cast<int>(position) - 1;
    screen_.Locate(row_, column_ + offset);
    screen_.SetCursorVisible(true);
  }

  std::string work;
  size_t position = 0;

 private:
  TextScreen& screen_;
  std::string_view tmpl_;
  int row_;
  int column_;
};

void UpperCase(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}
void LowerCase(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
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

void EditField(Platform& p, const ClientRecord& rec, EditPlace place, std::string& rawText,
               std::string& text, std::string_view tmpl, std::string_view kind,
               std::string_view options, int16_t autoExit, int16_t row, int16_t column,
               int16_t& action) {
  text.clear();
  if (tmpl.empty()) {
    action = edit_action::kNoTemplate;
    return;
  }
  // The Schedule A page starts every line empty; only the main form
  // offers back what was there.
  if (place.currentPage == 1 && place.currentField >= 0 && place.currentField < ClientRecord::kSize)
    text = rec.rememberedText[place.currentField];

  Editor ed(p.Screen(), tmpl, row, column);
  ed.work.assign(tmpl);
  for (char& c : ed.work)
    if (c == '_') c = ' ';
  if (!rawText.empty()) {
    size_t next = 0;
    for (size_t i = 1; i <= tmpl.size() && next < rawText.size(); ++i)
      if (ed.IsBlankPosition(i)) ed.work[i - 1] = rawText[next++];
  } else if (!text.empty()) {
    // Laid over position by position: the text's own punctuation falls on
    // the template's and is not copied.
    for (size_t i = 1; i <= tmpl.size() && i <= text.size(); ++i)
      if (ed.IsBlankPosition(i)) ed.work[i - 1] = text[i - 1];
  }

  size_t lastPosition = 0;
  for (size_t i = 1; i <= tmpl.size(); ++i)
    if (ed.IsBlankPosition(i)) lastPosition = i;
  const std::string permitted = PermittedCharacters(kind);
  const std::string startText = ed.work;
  ed.position = 0;
  ed.MoveNext();
  ed.Draw();

  for (bool done = false; !done;) {
    const Key key = p.ReadKey();
    if (auto code = TerminatingAction(key)) {
      action = *code;
      if (action == edit_action::kEsc) ed.work = startText;
      done = true;
      continue;
    }
    if (!key.extended && key.code == keys::kBackspace) {
      if (ed.position != 0) ed.work[ed.position - 1] = ' ';
      ed.MovePrevious();
    } else if (key.extended && key.code == keys::kHome) {
      ed.position = 0;
      ed.MoveNext();
    } else if (key.extended && key.code == keys::kEnd) {
      ed.position = ed.work.size() + 1;
      ed.MovePrevious();
      if (ed.position > ed.work.size()) ed.position = 0;  // no blank position
    } else if (key.extended && key.code == keys::kLeft) {
      ed.MovePrevious();
    } else if (key.extended && key.code == keys::kRight) {
      ed.MoveNext();
    } else if (!key.extended && ed.position != 0 &&
               permitted.find(static_cast<char>(key.code)) != std::string::npos) {
      ed.work[ed.position - 1] = static_cast<char>(key.code);
      if (ed.position == lastPosition && autoExit != 0) {
        action = edit_action::kEnter;
        done = true;
        continue;
      }
      ed.MoveNext();  // at the last position the cursor stays
    } else {
      p.Tone();
      continue;
    }
    ed.Draw();
  }

  if (options.find('U') != std::string_view::npos) UpperCase(ed.work);
  if (options.find('L') != std::string_view::npos) LowerCase(ed.work);
  if (options.find('0') != std::string_view::npos)
    for (size_t i = 1; i <= ed.work.size(); ++i)
      if (ed.IsBlankPosition(i) && ed.work[i - 1] == ' ') ed.work[i - 1] = '0';
  std::string result = ed.work;
  if (options.find('T') != std::string_view::npos) {
    ed.work.erase(0, std::min(ed.work.find_first_not_of(' '), ed.work.size()));
    result = ed.work;
    result.erase(result.find_last_not_of(' ') + 1);
  }
  if (kind == "N2") {
    ed.work.erase(ed.work.find_last_not_of(' ') + 1);
    ed.work.insert(0, tmpl.size() - ed.work.size(), ' ');
    result = ed.work;
  }
  ed.Draw();

  text = result;
  rawText.clear();
  for (size_t i = 1; i <= result.size(); ++i)
    if (ed.IsBlankPosition(i)) rawText += result[i - 1];
}

}  // namespace est
