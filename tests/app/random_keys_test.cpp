// A long seeded run of random keys through the whole program, with the
// printer failing now and then: the program never ends by itself, never
// scrolls, keeps every number within its field's range, and whenever the
// editor waits its cursor stands on a position of the field that takes a
// character.
#include <gtest/gtest.h>

#include <random>

#include "app_harness.h"
#include "editor/edit_field.h"

namespace est::apptest {
namespace {

constexpr int kKeyEvents = 100000;

struct Range {
  int32_t low, high;
};

Range RangeOf(int k) {
  using namespace field;
  if (k <= FilingStatus || IsOwnerFlag(k) || k == ChildBorn1993) return {0, 0};
  if (k == Blind65Count) return {0, 4};
  if (k == BusinessIncome) return {-99999, 999999};
  if (k == TotalDependents) return {0, 9};
  if (k == EicChildren || k == CareDependents) return {0, 2};
  if (k == TotalAllowable) return {0, 11 * 99999};
  return {0, 99999};
}

class RandomKeys {
 public:
  explicit RandomKeys(uint32_t seed) : rng_(seed) {}

  // Any key at all, weighted toward what an operator presses.
  Key Any() {
    const int roll = Pick(100);
    if (roll < 30) return Key::Char(static_cast<uint8_t>('0' + Pick(10)));
    if (roll < 45) return Key::Char(static_cast<uint8_t>(32 + Pick(95)));
    if (roll < 48) return Key::Char(static_cast<uint8_t>(Pick(256)));
    if (roll < 60) return OneOf({kEnter, kTab, kDown});
    if (roll < 66) return OneOf({kUp, kShiftTab});
    if (roll < 75)
      return OneOf(
          {kBackspace, kHome, Key::Ext(keys::kEnd), Key::Ext(keys::kLeft), Key::Ext(keys::kRight)});
    if (roll < 90) return Fn(1 + Pick(10));
    if (roll < 93) return kEsc;
    if (roll < 97)
      return OneOf({Key::Ext(keys::kInsert), Key::Ext(keys::kDelete), Key::Ext(keys::kPageUp),
                    Key::Ext(keys::kPageDown)});
    return Key::Ext(static_cast<uint8_t>(Pick(256)));
  }

  // At a Continue/Exit prompt: anything but the answers that end the program.
  Key AtPrompt(bool printerPrompt) {
    for (;;) {
      Key k = Pick(3) == 0 ? OneOf({Key::Char('C'), Key::Char('c')}) : Any();
      char c = k.extended ? '\0' : static_cast<char>(k.code | 0x20);
      if (c == 's' || c == 'e' || c == 'q') continue;
      if (c == 'x' && !printerPrompt) continue;
      return k;
    }
  }

  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

 private:
  Key OneOf(std::initializer_list<Key> ks) {
    return *(ks.begin() + Pick(static_cast<int>(ks.size())));
  }
  std::mt19937 rng_;
};

bool PromptShown(AppRun& r) {
  const int shown = r.screen().page();
  return r.Text(22, 10, 16, shown) == " Continue  or   " && r.Attr(22, 10, shown) == MakeAttr(0, 4);
}

TEST(RandomKeys, HundredThousandKeysThroughTheWholeProgram) {
  AppRun r;
  RandomKeys random(19930415);
  r.mem.files()["custom.msg"] = "Line one\r\nLine two\r\nLine three\r\n";
  r.env.printerFault = [&](int) {
    const int roll = random.Pick(200);
    return roll < 6 ? errnum::kDeviceFault : roll < 7 ? errnum::kOutOfPaper : 0;
  };
  int events = 0;
  int editorWaits = 0;
  bool printing = false;
  r.onWait = [&] {
    const TextScreen& s = r.screen();
    const LoopState& loop = r.app.loop();
    for (int k = 1; k <= 52; ++k) {
      const Range range = RangeOf(k);
      ASSERT_GE(r.rec().fieldValue[k], range.low) << field::Name(k) << " after " << events;
      ASSERT_LE(r.rec().fieldValue[k], range.high) << field::Name(k) << " after " << events;
    }
    const bool prompt = PromptShown(r);
    if (r.waits.size() > 2 && s.page() == 0) {
      // The form has not scrolled: its first and last rows are in place.
      ASSERT_EQ(r.Text(1, 27, 16), "  Wages   Fed WH") << "after " << events;
      ASSERT_EQ(r.Text(24, 1, 17), " F1-Filing Status") << "after " << events;
      ASSERT_EQ(r.Text(25, 1, 17), " F6-Erase Field  ") << "after " << events;
      ASSERT_EQ(r.Attr(25, 79), MakeAttr(15, 1));
      ASSERT_EQ(s.at(0, 24, 80).ch, ' ');
      if (!prompt) {
        const int k = loop.currentField;
        ASSERT_TRUE(IsEditedMainField(k)) << k << " after " << events;
        const FieldSpec& entry = FormField(k);
        const int pos = s.col() - entry.col + 1;
        ASSERT_EQ(s.row(), entry.row) << field::Name(k) << " after " << events;
        ASSERT_GE(pos, 1) << field::Name(k);
        ASSERT_LE(pos, static_cast<int>(entry.tmpl.size())) << field::Name(k);
        ASSERT_EQ(entry.tmpl[pos - 1], ' ') << field::Name(k) << " position " << pos;
        ++editorWaits;
      }
    }
    if (s.page() == 1 && loop.currentPage == 2 && !prompt &&
        r.Text(20, 15, 37, 1) == " Press <F5> to return to main screen ") {
      const int line = loop.scheduleLine;
      ASSERT_GE(line, 1);
      ASSERT_LE(line, 11);
      ASSERT_EQ(s.row(), line + 2);
      ASSERT_GE(s.col(), 36);
      ASSERT_LE(s.col(), 40);
      ++editorWaits;
    }
    if (r.con.pendingKeys() == 0 && events < kKeyEvents) {
      // The exit prompt follows Esc; the printer prompt comes up while F7
      // or F8 prints.
      printing = prompt && loop.action != edit_action::kEsc;
      r.con.PushKey(prompt ? random.AtPrompt(printing) : random.Any());
      ++events;
    }
  };
  EXPECT_TRUE(r.Run()) << "the program ended after " << events << " keys";
  EXPECT_EQ(events, kKeyEvents);
  EXPECT_GT(editorWaits, kKeyEvents / 2);
  EXPECT_GT(r.mem.printerJobs(), 0);
}

}  // namespace
}  // namespace est::apptest
