#include "tools/client_fill.h"

#include <charconv>
#include <deque>

#include "editor/edit_field.h"
#include "estimate/estimate.h"
#include "estimate/refresh_amounts.h"
#include "screens/schedule_a_page.h"

namespace est {

namespace {

using namespace field;

// The keyboard and screen the editor works on while a client is filled in:
// the keys of one field, then Enter; a screen that nobody sees.
class KeyedConsole : public Console {
 public:
  void Queue(const std::deque<Key>& keys) { keys_ = keys; }
  int tones() const { return tones_; }

  TextScreen& Screen() override { return screen_; }
  Key ReadKey() override {
    if (keys_.empty()) return Key::Char(keys::kEnter);
    const Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  std::optional<Key> PollKey() override { return ReadKey(); }
  void Bell() override {}
  void Tone() override { ++tones_; }
  void Pause(int) override {}

 private:
  TextScreen screen_;
  std::deque<Key> keys_;
  int tones_ = 0;
};

bool AllBlank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

bool IsBlankPosition(std::string_view tmpl, size_t i) { return tmpl[i] == ' '; }

// The keys that type an identity text into its field, or why it cannot be
// typed. A text held as the form holds it (as wide as the template, the
// template's punctuation in place) is typed position by position, a blank
// that the field refuses stepped over with Right; any other text is typed
// character by character, passing over the template's punctuation and
// blanks where the field refuses them.
std::string IdentityKeys(int k, std::string_view text, std::deque<Key>& keys) {
  const FieldSpec& entry = FormField(k);
  const std::string_view tmpl = entry.tmpl;
  const std::string permitted = PermittedCharacters(entry.kind);
  auto takes = [&](char c) { return permitted.find(c) != std::string::npos; };
  // The message is made printable where it is shown.
  auto refused = [&](char c) {
    return "column " + std::string(Name(k)) + ": the field does not take '" + std::string(1, c) +
           "'";
  };
  bool held = text.size() == tmpl.size();
  for (size_t i = 0; held && i < tmpl.size(); ++i)
    held = IsBlankPosition(tmpl, i) || text[i] == tmpl[i];
  if (held) {
    for (size_t i = 0; i < tmpl.size(); ++i) {
      if (!IsBlankPosition(tmpl, i)) continue;
      const char c = text[i];
      if (takes(c))
        keys.push_back(Key::Char(static_cast<uint8_t>(c)));
      else if (c == ' ')
        keys.push_back(Key::Ext(keys::kRight));
      else
        return refused(c);
    }
    return "";
  }
  size_t positions = 0;
  for (size_t i = 0; i < tmpl.size(); ++i) positions += IsBlankPosition(tmpl, i) ? 1 : 0;
  const std::string_view typed = text.substr(0, text.find_last_not_of(' ') + 1);
  for (char c : typed) {
    if (takes(c))
      keys.push_back(Key::Char(static_cast<uint8_t>(c)));
    else if (c != ' ' && tmpl.find(c) == std::string_view::npos)
      return refused(c);
  }
  if (keys.size() > positions)
    return "column " + std::string(Name(k)) + ": longer than the field's " +
           std::to_string(positions) + " characters";
  return "";
}

void NumberKeys(int32_t v, std::deque<Key>& keys) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
  for (const char* c = digits; c != end; ++c) keys.push_back(Key::Char(static_cast<uint8_t>(*c)));
}

// The keys of field k; none for a value that a new client has.
std::string KeysFor(const ClientRow& row, int k, std::deque<Key>& keys) {
  if (k <= ClientSsn) {
    if (AllBlank(row.identity[k])) return "";
    return IdentityKeys(k, row.identity[k], keys);
  }
  const std::string& code = row.inputs.fieldText[k];
  if (IsOwnerFlag(k)) {
    if (code == "S") keys.push_back(Key::Char('S'));
    return "";
  }
  if (k == ChildBorn1993) {
    if (code == "Y") keys.push_back(Key::Char('Y'));
    return "";
  }
  if (row.inputs.fieldValue[k] != 0) NumberKeys(row.inputs.fieldValue[k], keys);
  return "";
}

void Edit(KeyedConsole& console, ClientRecord& rec, int16_t page, int k) {
  const FieldSpec& entry = FormField(k);
  std::string rawText;
  int16_t action = 0;
  EditField(console, rec, EditPlace{page, static_cast<int16_t>(k)}, rawText, rec.fieldText[k],
            entry.tmpl, entry.kind, entry.options, 0, static_cast<int16_t>(entry.row),
            static_cast<int16_t>(entry.col), action);
}

}  // namespace

std::string CheckIdentityTexts(const ClientRow& row) {
  std::deque<Key> keys;
  for (int k = ClientName; k <= ClientSsn; ++k) {
    keys.clear();
    const std::string why = KeysFor(row, k, keys);
    if (!why.empty()) return why;
  }
  return "";
}

std::string FillAsKeyed(const ClientRow& row, ClientRecord& rec,
                        std::vector<EditorLeftover>* leftovers) {
  InitialiseRecord(rec);
  KeyedConsole console;
  TextScreen& scratch = console.Screen();
  std::deque<Key> keys;
  // One pass of the main loop over positions 1 to 41, as Enter takes it.
  for (int k = 1; k <= kLastMainField + 1; ++k) {
    if (IsEditedMainField(k)) {
      keys.clear();
      const std::string why = KeysFor(row, k, keys);
      if (!why.empty()) return why;
      console.Queue(keys);
      Edit(console, rec, 1, k);
    }
    RememberAfterEdit(rec, k);
    RefreshAmounts(scratch, rec, k);
  }
  // F1 and F2 to F4 step these; the steps end where the row says.
  rec.fieldText[FilingStatus] = row.inputs.fieldText[FilingStatus];
  for (int k = TotalDependents; k <= CareDependents; ++k)
    rec.fieldValue[k] = row.inputs.fieldValue[k];
  ComputeEstimate(rec);
  // The Schedule A page, on its own page: every line typed or passed, each
  // taken as the page takes it.
  scratch.SetPage(1);
  ComputeScheduleA(rec);
  for (int k = kFirstScheduleA; k <= kLastScheduleA; ++k) {
    keys.clear();
    KeysFor(row, k, keys);
    console.Queue(keys);
    Edit(console, rec, 2, k);
    ShowScheduleAItem(scratch, rec, k - kFirstScheduleA + 1);
  }
  scratch.SetPage(0);
  // The form's restart: every field refreshed, the estimate computed.
  for (int k = 1; k <= kLastMainField; ++k) RefreshAmounts(scratch, rec, k);
  ComputeEstimate(rec);
  if (leftovers) {
    leftovers->clear();
    for (int k = ClientName; k <= ClientSsn; ++k) {
      if (!rec.fieldText[k].empty()) continue;
      const FieldSpec& entry = FormField(k);
      EditorLeftover left{entry.row, entry.col, {}, scratch.at(0, entry.row, entry.col).attr};
      for (size_t i = 0; i < entry.tmpl.size(); ++i)
        left.text.push_back(
            static_cast<char>(scratch.at(0, entry.row, entry.col + static_cast<int>(i)).ch));
      leftovers->push_back(std::move(left));
    }
  }
  if (console.tones() != 0) return "a value the form refused";  // the keys above are all taken
  return "";
}

}  // namespace est
