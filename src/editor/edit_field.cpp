#include "editor/edit_field.h"

#include <optional>

namespace est {

namespace {

// The keys that end an edit, with the codes they report. No other key ends
// one, and none of these stores a character.
constexpr struct {
  Key key;
  int16_t action;
} kTerminatingKeys[] = {
    {Key::Char(keys::kEnter), edit_action::kEnter}, {Key::Ext(keys::kDown), edit_action::kEnter},
    {Key::Char(keys::kTab), edit_action::kTab},     {Key::Ext(keys::kUp), edit_action::kUp},
    {Key::Ext(keys::kShiftTab), edit_action::kUp},  {Key::Char(keys::kEsc), edit_action::kEsc},
    {Key::Ext(keys::kF5), edit_action::kF5},        {Key::Ext(keys::kF7), edit_action::kF7},
    {Key::Ext(keys::kF8), edit_action::kF8},        {Key::Ext(keys::kF6), edit_action::kF6},
    {Key::Ext(keys::kF10), edit_action::kF10},      {Key::Ext(keys::kF1), edit_action::kF1},
    {Key::Ext(keys::kF2), edit_action::kF2},        {Key::Ext(keys::kF3), edit_action::kF3},
    {Key::Ext(keys::kF4), edit_action::kF4},        {Key::Ext(keys::kF9), edit_action::kF9},
};

std::optional<int16_t> TerminatingAction(Key key) {
  for (const auto& t : kTerminatingKeys)
    if (t.key == key) return t.action;
  return std::nullopt;
}

// The text an edit starts from when rawText is empty: on the main form the
// field's remembered text; the Schedule A page starts every line empty.
std::string_view StartingText(const ClientRecord& rec, EditPlace place) {
  if (place.currentPage != 1 || place.currentField < 0 || place.currentField >= ClientRecord::kSize)
    return {};
  return rec.rememberedText[place.currentField];
}

// One edit: the template, the text being edited (as wide as the template)
// and the cursor, with its three steps.
class Editor {
 public:
  Editor(TextScreen& screen, std::string_view tmpl, int16_t row, int16_t column)
      : screen_(screen), tmpl_(tmpl), row_(row), column_(column) {}

  // The starting text laid into the template (StartingWork); the cursor
  // goes to the first blank position; the field is drawn.
  void Start(std::string_view rawText, std::string_view text) {
    work_ = StartingWork(tmpl_, rawText, text);
    lastPosition_ = LastBlankPosition(tmpl_);
    startText_ = work_;
    position_ = 0;
    MoveNext();
    Draw();
  }

  // Keys until a terminating key (or, with autoExit, a character typed
  // into the last position); returns its action code. Esc puts the
  // starting text back. A key that does nothing here sounds the tone.
  int16_t KeyLoop(Console& p, std::string_view permitted, int16_t autoExit) {
    for (;;) {
      const Key key = p.ReadKey();
      if (auto action = TerminatingAction(key)) {
        if (*action == edit_action::kEsc) work_ = startText_;
        return *action;
      }
      if (!key.extended && key.code == keys::kBackspace) {
        if (position_ != 0) work_[position_ - 1] = ' ';
        MovePrevious();
      } else if (key.extended && key.code == keys::kHome) {
        position_ = 0;
        MoveNext();
      } else if (key.extended && key.code == keys::kEnd) {
        position_ = work_.size() + 1;
        MovePrevious();
        if (position_ > work_.size()) position_ = 0;  // no blank position
      } else if (key.extended && key.code == keys::kLeft) {
        MovePrevious();
      } else if (key.extended && key.code == keys::kRight) {
        MoveNext();
      } else if (!key.extended && position_ != 0 &&
                 permitted.find(static_cast<char>(key.code)) != std::string_view::npos) {
        work_[position_ - 1] = static_cast<char>(key.code);
        if (position_ == lastPosition_ && autoExit != 0) return edit_action::kEnter;
        MoveNext();  // at the last position the cursor stays
      } else {
        p.Tone();
        continue;
      }
      Draw();
    }
  }

  // The post-processing of the record's edit rules; draws the outcome and
  // returns the result.
  std::string PostProcess(std::string_view options, std::string_view kind) {
    std::string result = PostProcessEdit(work_, tmpl_, kind, options);
    Draw();
    return result;
  }

 private:
  bool IsBlankPosition(size_t pos) const { return est::IsBlankPosition(tmpl_, pos); }
  void MoveNext() {
    for (size_t i = position_ + 1; i <= work_.size(); ++i)
      if (IsBlankPosition(i)) {
        position_ = i;
        return;
      }
  }
  void MovePrevious() {
    for (size_t i = position_; i-- > 1;)
      if (IsBlankPosition(i)) {
        position_ = i;
        return;
      }
  }
  void Draw() {
    screen_.SetCursorVisible(false);
    screen_.Locate(row_, column_);
    screen_.Write(work_);
    // A template without a blank position leaves the cursor on its first
    // character.
    const int offset = position_ == 0 ? 0 : static_cast<int>(position_) - 1;
    screen_.Locate(row_, column_ + offset);
    screen_.SetCursorVisible(true);
  }

  TextScreen& screen_;
  std::string_view tmpl_;
  int row_;
  int column_;
  std::string work_;         // the text being edited
  std::string startText_;    // what Esc puts back
  size_t position_ = 0;      // the cursor, from 1; 0 before the first blank position
  size_t lastPosition_ = 0;  // the highest blank position
};

}  // namespace

void EditField(Console& p, const ClientRecord& rec, EditPlace place, std::string& rawText,
               std::string& text, std::string_view tmpl, std::string_view kind,
               std::string_view options, int16_t autoExit, int16_t row, int16_t column,
               int16_t& action) {
  text.clear();
  if (tmpl.empty()) {
    action = edit_action::kNoTemplate;
    return;
  }
  // The field's text is the starting text until the edit ends.
  text = StartingText(rec, place);
  Editor ed(p.Screen(), tmpl, row, column);
  ed.Start(rawText, text);
  action = ed.KeyLoop(p, PermittedCharacters(kind), autoExit);
  text = ed.PostProcess(options, kind);
  rawText = BlankPositionsOf(tmpl, text);
}

}  // namespace est
