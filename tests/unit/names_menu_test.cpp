/*
 * Runs ExportMenu from scripted keys against an in-memory disk and printer, then checks the
 * screen, files, printed bytes and bells it leaves. The fixture saves two records and paints page
 * 0 before each test. Keys must be queued before the menu is called, since the call returns only
 * once the menu has closed. Run adds the checks shared by normal exits; tests that expect an
 * exception or pass a printer handler call ExportMenu directly. The console notes screen rows
 * while the menu is still working, so the order of steps can be checked too.
 */
#include <gtest/gtest.h>

#include "names/names.h"
#include "names_test_support.h"

namespace est {
namespace {

using names_test::Lines;
using names_test::SaveAll;
using names_test::Typed;
using names_test::WriteOver;

const Key kEnter = Key::Char(keys::kEnter);
const Key kBackspace = Key::Char(keys::kBackspace);

// Keeps what row 8 of the menu page showed at each pause (the refusals), and
// what the terminal was given to show before a long step began.
struct MenuConsole : ScriptedConsole {
  // Null until MenuSystem's constructor sets it; ShowNow dereferences it without a check.
  const MemoryEnv* printer = nullptr;
  std::vector<std::string> shownAtPause;
  struct Shown {
    int page;
    std::string row5, row22;
    // Length of the printed output when the message was shown; equal to the length before the run
    // if no byte had gone out yet.
    size_t printedBefore;
  };
  std::vector<Shown> shownNow;
  // The row is read before the base class runs the pause, so it is the screen as the pause began.
  void Pause(int seconds) override {
    shownAtPause.push_back(Screen().RowText(1, 8));
    ScriptedConsole::Pause(seconds);
  }
  void ShowNow() override {
    shownNow.push_back({Screen().page(), Screen().RowText(1, 5), Screen().RowText(1, 22),
                        printer->printed().size()});
  }
};

struct MenuSystem {
  // Both members exist by the time this body runs, so the address is good although mem is declared
  // after con.
  MenuSystem() { con.printer = &mem; }
  MenuConsole con;
  MemoryEnv mem;
  // Built from mem, so it has to stay declared below it: members are initialised in order of
  // declaration.
  FaultEnv env{mem};
};

// For an all-blank or empty string the search gives npos, and npos + 1 wraps to 0, so the whole
// string is erased. "ab  " gives 1 + 1 = 2 and keeps "ab".
std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

class ExportMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveAll(p.env, {Typed("SMITH, JOHN", "12 ELM ST", "SPRINGFIELD, IL 62701", "(217) 555-0134",
                          "123-45-6789", 31250, -412),
                    Typed("DOE, JANE", "", "", "", "", 0, 0)});
    namesFile = p.mem.files()["taxnames.dat"];
    // Something on the main form's page that must survive the menu.
    TextScreen& s = p.con.Screen();
    // These colours stay in effect when the menu starts, and later tests look for them as
    // MakeAttr(14, 1). The snapshot of page 0 has to follow the write, or Run would compare
    // against a page without the text.
    s.SetColor(14, 1);
    s.Locate(3, 3);
    s.Write("MAIN FORM");
    mainPage = s.pageCells(0);
  }
  // Runs the menu with the keys given, and checks what every run must leave.
  void Run(std::initializer_list<Key> keys) {
    // The keys go behind those already queued, so Run({}) plays just what the test pushed
    // beforehand. The last check in Run wants the queue empty, which catches a menu that closes
    // with keys unread.
    p.con.PushKeys(keys);
    ExportMenu(p.con, p.env, nullptr);
    EXPECT_EQ(p.con.Screen().page(), 0);
    EXPECT_EQ(p.con.Screen().pageCells(0), mainPage);
    EXPECT_EQ(p.mem.files()["taxnames.dat"], namesFile);
    EXPECT_EQ(p.con.pendingKeys(), 0u);
  }
  void TypeName(std::string_view name) {
    for (char c : name) p.con.PushKey(Key::Char(static_cast<uint8_t>(c)));
    p.con.PushKey(kEnter);
  }

  MenuSystem p;
  std::string namesFile;
  TextScreen::Page mainPage;
};

TEST_F(ExportMenuTest, ShowsTheMenuOnPageOneInTheColoursOnEntry) {
  std::vector<std::string> rows;
  int page = -1;
  uint8_t attr = 0;
  // Page and colour are taken while the menu waits for its key, because page 0 is shown again by
  // the time Run returns. A second key read would append another 25 rows and fail the comparison.
  p.con.onReadKey = [&](ScriptedConsole& sp) {
    page = sp.Screen().page();
    attr = sp.Screen().at(1, 1, 1).attr;
    for (int r = 1; r <= 25; ++r) rows.push_back(Trimmed(sp.Screen().RowText(1, r)));
  };
  Run({Key::Char('5')});
  EXPECT_EQ(page, 1);
  EXPECT_EQ(attr, MakeAttr(14, 1));  // cleared and written in the colours in effect
  std::vector<std::string> expected(25);
  expected[4] = std::string(19, ' ') + "Enter the number of the Export function";
  expected[6] = std::string(24, ' ') + "1 - Export to file / No quotes or commas";
  expected[7] = std::string(24, ' ') + "2 - Export to file / 1 Field per Line";
  expected[8] = std::string(24, ' ') + "3 - Report to printer";
  expected[9] = std::string(24, ' ') + "4 - Labels (3 across and 10 down) 3 lines each";
  expected[11] = std::string(24, ' ') + "5 - Exit";
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(p.con.bells(), 0);
  EXPECT_EQ(p.mem.printerJobs(), 0);
}

TEST_F(ExportMenuTest, OtherKeysBeepAndCloseTheMenu) {
  for (Key k : {Key::Char('0'), Key::Char('6'), Key::Char('x'), Key::Char(keys::kEnter),
                Key::Ext(keys::kF1), Key::Ext(keys::kF8), Key::Ext(keys::kDown)}) {
    SCOPED_TRACE(testing::Message() << k.extended << "/" << int(k.code));
    // The counters run on through the whole loop, so each key is judged by the difference it
    // makes.
    const int bells = p.con.bells();
    const size_t files = p.mem.files().size();
    Run({k});
    EXPECT_EQ(p.con.bells(), bells + 1);
    EXPECT_EQ(p.mem.files().size(), files);
    EXPECT_EQ(p.mem.printerJobs(), 0);
  }
}

TEST_F(ExportMenuTest, MissingNamesFileFailsBeforeTheMenu) {
  p.mem.files().erase("taxnames.dat");
  // This key must still be pending at the end: it proves that the error came before any key was
  // read. Page 1 is compared with that of a new TextScreen to show that nothing was drawn there.
  p.con.PushKey(Key::Char('1'));
  try {
    ExportMenu(p.con, p.env, nullptr);
    FAIL() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), errnum::kFileNotFound);
  }
  EXPECT_EQ(p.con.Screen().page(), 0);
  EXPECT_EQ(p.con.pendingKeys(), 1u);
  EXPECT_EQ(p.con.Screen().pageCells(1), TextScreen().pageCells(1));
}

TEST_F(ExportMenuTest, PlainExportToTheNameCutToEightCharacters) {
  p.mem.files()["CLIENTS1.dat"] = "old contents, overwritten without a question";
  p.con.PushKey(Key::Char('1'));
  // Eleven characters are typed and the first eight, "CLIENTS1", name the file, while row 5 goes
  // on showing all eleven.
  TypeName("CLIENTS1994");
  Run({});
  EXPECT_EQ(p.mem.files()["CLIENTS1.dat"], WriteOver(namesFile, WritePlainExport));
  const TextScreen& s = p.con.Screen();
  EXPECT_EQ(Trimmed(s.RowText(1, 5)),
            std::string(19, ' ') + "What filename? (8 characters max.) :? CLIENTS1994");
  // RowText is indexed from 0 and at() from 1, so substr(9, 11) covers columns 10 to 20. The
  // attribute checks below take both ends of that box and the columns just outside it, 9 and 21.
  EXPECT_EQ(s.RowText(1, 22).substr(9, 11), "  Writing  ");
  EXPECT_EQ(s.RowText(1, 23).substr(9, 11), std::string(11, ' '));
  for (int row : {22, 23}) {
    EXPECT_EQ(s.at(1, row, 9).attr, MakeAttr(14, 1));
    EXPECT_EQ(s.at(1, row, 10).attr, MakeAttr(0, 4));
    EXPECT_EQ(s.at(1, row, 20).attr, MakeAttr(0, 4));
    EXPECT_EQ(s.at(1, row, 21).attr, MakeAttr(14, 1));
  }
  EXPECT_EQ(s.fg(), 7);
  EXPECT_EQ(s.bg(), 0);
}

// The export and the printing run without a key wait, which is what puts the
// page on a real terminal: the message that says they run is shown first.
TEST_F(ExportMenuTest, WritingAndPrintingMessagesAreShownBeforeTheWorkStarts) {
  p.con.PushKey(Key::Char('1'));
  TypeName("shown");
  Run({});
  ASSERT_EQ(p.con.shownNow.size(), 1u);
  EXPECT_EQ(p.con.shownNow[0].page, 1);
  EXPECT_EQ(p.con.shownNow[0].row22.substr(9, 11), "  Writing  ");

  for (char choice : {'3', '4'}) {
    SCOPED_TRACE(choice);
    // Emptied on each pass because the list grows over the runs and exactly one entry is expected
    // from this one.
    p.con.shownNow.clear();
    const size_t before = p.mem.printed().size();
    Run({Key::Char(static_cast<uint8_t>(choice))});
    ASSERT_EQ(p.con.shownNow.size(), 1u);
    EXPECT_EQ(p.con.shownNow[0].page, 1);
    EXPECT_EQ(p.con.shownNow[0].row5.substr(14, 33), " Printing. One moment, please....");
    EXPECT_EQ(p.con.shownNow[0].printedBefore, before);
    EXPECT_GT(p.mem.printed().size(), before);
  }
}

TEST_F(ExportMenuTest, OneFieldPerLineExport) {
  p.con.PushKey(Key::Char('2'));
  TypeName("lines");
  Run({});
  EXPECT_EQ(p.mem.files()["lines.dat"], WriteOver(namesFile, WriteLinesExport));
  // The name is stored padded to 25 characters, so the line with its CR and LF takes 27.
  EXPECT_EQ(p.mem.files()["lines.dat"].substr(0, 27), "SMITH, JOHN              \r\n");
}

TEST_F(ExportMenuTest, RefusedNamesAreAskedAgain) {
  struct Case {
    const char* typed;
    const char* message;  // nullptr: asked again without one
  } cases[] = {
      {"", nullptr},
      {"taxnames", "That name is already used!"},
      {"taxnames1", "That name is already used!"},
      {"TaxNames", "That name is already used!"},
      {"TAXNAMES.DAT", "That name is already used!"},
      {"../up", "Not a plain file name!"},
      {"a/b", "Not a plain file name!"},
      {"abcdefg/hij", "Not a plain file name!"},
      {".", "Not a plain file name!"},
      {"..", "Not a plain file name!"},
  };
  // "taxnames1" and "TAXNAMES.DAT" both come down to the names file's own name once cut to eight
  // characters, with case ignored. In "abcdefg/hij" the slash is the eighth character, so it
  // survives such a cut.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const int bells = p.con.bells();
    p.con.shownAtPause.clear();
    std::vector<std::string> prompts;
    // Set anew on each pass, since the lambda holds a reference to this pass's own vector. The
    // last three reads are "o", "k" and Enter, so the third entry from the end is row 5 as the new
    // prompt stood before "o" was taken. The size check before that lookup keeps the subtraction
    // from wrapping.
    p.con.onReadKey = [&](ScriptedConsole& sp) {
      prompts.push_back(Trimmed(sp.Screen().RowText(1, 5)));
    };
    p.con.PushKey(Key::Char('2'));
    TypeName(c.typed);
    TypeName("ok");
    Run({});
    EXPECT_TRUE(p.mem.HasFile("ok.dat"));
    // Removed so that the next case can't pass on a file left by this one.
    p.mem.files().erase("ok.dat");
    EXPECT_EQ(p.mem.files().size(), 1u);  // nothing but the names file was written
    const std::string prompt = std::string(19, ' ') + "What filename? (8 characters max.) :?";
    // Asked again: the first key of "ok" is read at a fresh prompt.
    ASSERT_GE(prompts.size(), 3u);
    EXPECT_EQ(prompts[prompts.size() - 3], prompt);
    if (c.message) {
      ASSERT_EQ(p.con.shownAtPause.size(), 1u);
      EXPECT_EQ(Trimmed(p.con.shownAtPause[0]), std::string(19, ' ') + c.message);
      EXPECT_EQ(p.con.bells(), bells + 1);
    } else {
      EXPECT_TRUE(p.con.shownAtPause.empty());
      EXPECT_EQ(p.con.bells(), bells);
    }
  }
}

TEST_F(ExportMenuTest, RefusalPausesTwoSecondsUnlessAKeyComes) {
  p.con.PushKey(Key::Char('1'));
  TypeName("taxnames");
  // The 100.0 keeps these keys from arriving during the pause, which therefore runs its full two
  // seconds.
  for (char c : std::string("ok")) p.con.PushKey(Key::Char(static_cast<uint8_t>(c)), 100.0);
  p.con.PushKey(kEnter, 100.0);
  const double start = p.con.now();
  double askedAgainAt = -1;
  p.con.onReadKey = [&](ScriptedConsole& sp) {
    // The hook runs before the key leaves the queue, so three pending keys, "o", "k" and Enter,
    // mark the first read after the refusal.
    if (sp.pendingKeys() == 3) askedAgainAt = sp.now();
  };
  Run({});
  EXPECT_DOUBLE_EQ(askedAgainAt, start + 2.0);
  EXPECT_TRUE(p.mem.HasFile("ok.dat"));
}

TEST_F(ExportMenuTest, TypedLineEditing) {
  p.con.PushKey(Key::Char('1'));
  // Backspace has nothing to remove, "a" and "b" are taken, Left is refused, Backspace removes
  // "b", "c" is taken and ^A is refused. That leaves "ac", so 20 of the 30 "z" fit in the 22
  // places, and the first eight characters give "aczzzzzz".
  p.con.PushKeys({kBackspace, Key::Char('a'), Key::Char('b'), Key::Ext(keys::kLeft), kBackspace,
                  Key::Char('c'), Key::Char(1)});
  // Past the end of the row nothing more is taken: 22 characters fit.
  for (int i = 0; i < 30; ++i) p.con.PushKey(Key::Char('z'));
  p.con.PushKey(kEnter);
  Run({});
  EXPECT_TRUE(p.mem.HasFile("aczzzzzz.dat"));
  // The first Backspace (nothing to take back), the extended key, ^A and the
  // ten characters that did not fit were refused.
  EXPECT_EQ(p.con.tones(), 1 + 1 + 1 + 10);
  // The margin of 19, the prompt of 37 and one blank fill indexes 0 to 56, so typed text starts at
  // 57. After 22 characters the last column stays blank.
  EXPECT_EQ(p.con.Screen().RowText(1, 5).substr(57), "ac" + std::string(20, 'z') + " ");
}

// Esc at the file name, typed or not, and after a refused name, leaves the
// menu as "5 - Exit" does: no file is made.
TEST_F(ExportMenuTest, EscAtTheFileNameLeavesWithoutAFile) {
  const Key kEsc = Key::Char(keys::kEsc);
  const std::vector<std::vector<Key>> cases = {
      {Key::Char('1'), kEsc},
      {Key::Char('2'), Key::Char('a'), Key::Char('b'), kEsc},
      {Key::Char('1'), kEnter, kEsc},
      {Key::Char('2'), Key::Char('t'), Key::Char('a'), Key::Char('x'), Key::Char('n'),
       Key::Char('a'), Key::Char('m'), Key::Char('e'), Key::Char('s'), kEnter, kEsc},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // Tones count refused keys and are separate from the bell of a refused name, so even the
    // "taxnames" case must leave them unchanged: Esc is not a refused key.
    const int tones = p.con.tones();
    for (const Key& k : cases[i]) p.con.PushKey(k);
    Run({});
    EXPECT_EQ(p.mem.files().size(), 1u);  // the names file alone
    EXPECT_EQ(p.con.tones(), tones);
  }
}

TEST_F(ExportMenuTest, ReportAndLabelsGoToThePrinter) {
  std::string shown;
  p.con.onReadKey = nullptr;
  Run({Key::Char('3')});
  shown = Trimmed(p.con.Screen().RowText(1, 5));
  EXPECT_EQ(shown, std::string(14, ' ') + " Printing. One moment, please....");
  EXPECT_EQ(p.mem.printed(), WriteOver(namesFile, WriteNamesReport, OutputChannel::Kind::kPrinter));
  EXPECT_EQ(p.mem.printerJobs(), 1);

  const std::string report = p.mem.printed();
  Run({Key::Char('4')});
  // Printed output accumulates over both runs, so the labels are what follows the report.
  EXPECT_EQ(p.mem.printed().substr(report.size()),
            WriteOver(namesFile, WriteLabels, OutputChannel::Kind::kPrinter));
  EXPECT_EQ(p.mem.printerJobs(), 2);
}

TEST_F(ExportMenuTest, PrinterFaultsGoToTheHandler) {
  // The first two writes fail and the handler returns, so the report goes on without repeating
  // them. Of the three empty lines that open the heading, only the third is printed.
  p.env.printerFault = [](int write) { return write <= 2 ? errnum::kDeviceFault : 0; };
  int faults = 0;
  p.con.PushKey(Key::Char('3'));
  ExportMenu(p.con, p.env, [&](const RuntimeError& e) {
    EXPECT_EQ(e.number(), errnum::kDeviceFault);
    ++faults;
  });
  EXPECT_EQ(faults, 2);
  EXPECT_EQ(p.mem.printed().substr(0, 4), "\r\n  ");  // the third empty line, then the heading
  EXPECT_EQ(p.con.Screen().page(), 0);

  // Exit at the printer prompt leaves through the menu with page 0 shown.
  p.env.printerFault = [](int) { return errnum::kDeviceFault; };
  p.con.PushKey(Key::Char('4'));
  // A handler that throws ends the job: its exception passes out through ExportMenu, which must
  // still bring page 0 back unchanged.
  EXPECT_THROW(ExportMenu(p.con, p.env, [](const RuntimeError&) { throw RestartRequest{}; }),
               RestartRequest);
  EXPECT_EQ(p.con.Screen().page(), 0);
  EXPECT_EQ(p.con.Screen().pageCells(0), mainPage);
}

TEST_F(ExportMenuTest, ExportFileErrorsAreRaised) {
  // One file fails when written and the other when opened. Both errors must reach the caller with
  // their own number and with page 0 shown again.
  p.env.FailWrites("full.dat", errnum::kDiskFull);
  p.env.FailOpen("ro.dat", errnum::kPermissionDenied);
  for (auto [name, number] :
       {std::pair{"full", errnum::kDiskFull}, std::pair{"ro", errnum::kPermissionDenied}}) {
    SCOPED_TRACE(name);
    p.con.PushKey(Key::Char('1'));
    TypeName(name);
    try {
      ExportMenu(p.con, p.env, nullptr);
      ADD_FAILURE() << "no error raised";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), number);
    }
    EXPECT_EQ(p.con.Screen().page(), 0);
  }
}

}  // namespace
}  // namespace est
