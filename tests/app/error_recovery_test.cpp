// Failures while the program runs: the printer off line with its prompt,
// file and printer errors of the commands, an illegal function call on the
// main form and on the Schedule A page, and a fault that ends the program.
#include <gtest/gtest.h>

#include <map>

#include "app_harness.h"
#include "platform/config_files.h"

namespace est::apptest {
namespace {

// Plays scripted keys through the whole program while faults are injected, either by the
// environment's printer and file hooks or by an exception thrown from the key-wait hook. Notices
// and error screens are gone by the time Run returns, so onPause and onWait copy them while they
// show; the record, the form and the files are checked afterwards. The tests share one keyed
// client, and hooks have to be set before Run.
constexpr const char* kMessage = "Prepared by A. Preparer\r\nCall us\r\nThank you\r\n";
constexpr std::string_view kErrorPrefix = "Error Code : ";

// A client with wages of 5,000 on the first W-2, the editor on that field.
void KeyAClient(AppRun& r) {
  // F7 needs this file. Cases that want it missing or short change it after this call.
  r.mem.files()["custom.msg"] = kMessage;
  r.Type("SMITH");
  r.TabTo(field::W2Wages1);
  r.Type("5000");
  // Enter takes the amount into the record and leaves the field; Up brings the editor back to it.
  r.Keys({kEnter, kUp});
}

// `amountShown`: the editor is not on the amount, which it would draw over.
void ExpectClientIntact(AppRun& r, bool amountShown = true) {
  // Record and screen are checked separately, since either could survive without the other. The
  // heading at the end shows that the form itself was redrawn and not just its fields.
  EXPECT_EQ(r.rec().fieldValue[field::W2Wages1], 5000);
  EXPECT_EQ(r.rec().fieldText[field::ClientName].substr(0, 5), "SMITH");
  if (amountShown) {
    EXPECT_EQ(r.Text(2, 24, 10), "  5,000.00");
  }
  EXPECT_EQ(r.Text(2, 55, 5), "SMITH");
  EXPECT_EQ(r.Text(1, 27, 16), "  Wages   Fed WH");
}

// Each piece keeps its CR LF, and a last piece without one is kept too: "a\r\nb" gives "a\r\n" and
// "b". Comparing two lists therefore compares every byte.
std::vector<std::string> Lines(const std::string& printed) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < printed.size()) {
    size_t end = printed.find("\r\n", at);
    end = end == std::string::npos ? printed.size() : end + 2;
    lines.push_back(printed.substr(at, end - at));
    at = end;
  }
  return lines;
}

// What F7 prints for the client when nothing fails.
std::vector<std::string> CleanReport() {
  // The reference comes from a run without faults, not from a fixed text.
  AppRun r;
  KeyAClient(r);
  r.Keys({Fn(7)});
  r.Run();
  return Lines(r.mem.printed());
}

TEST(PrinterOffline, NoticeThenPromptAndContinueSkipsOnlyTheFailedLine) {
  const std::vector<std::string> clean = CleanReport();
  // The third line is erased from a copy of this list below, which would be undefined on a shorter
  // one.
  ASSERT_GT(clean.size(), 10u);
  AppRun r;
  KeyAClient(r);
  // Writes are counted from 1, so this fails the third one only.
  r.env.printerFault = [](int write) { return write == 3 ? errnum::kDeviceFault : 0; };
  std::string notice;
  r.con.onPause = [&](int seconds) {
    // The notice stands only during the two-second pause, before the prompt takes its place on the
    // same row.
    if (seconds == 2) notice = r.Text(22, 10, 16);
  };
  r.Keys({Fn(7)});
  std::string prompt22, prompt23;
  int bellsAtPrompt = 0;
  r.onWait = [&] {
    // The hook runs at every key wait. The count is 3 only at the prompt: it is 0 while the client
    // is keyed, and has moved on once printing continues.
    if (r.env.printerWrites() == 3) {
      prompt22 = r.Text(22, 10, 16);
      prompt23 = r.Text(23, 10, 16);
      bellsAtPrompt = r.con.bells();
    }
  };
  r.Keys({Key::Char('C')});
  r.Run();
  EXPECT_EQ(notice, " Printer Offline");
  EXPECT_EQ(prompt22, " Continue  or   ");
  EXPECT_EQ(prompt23, "  EXit          ");
  EXPECT_EQ(bellsAtPrompt, 2);
  std::vector<std::string> expected = clean;
  // Write 3 is index 2. Continue goes on with the next line and does not print the failed one
  // again.
  expected.erase(expected.begin() + 2);
  EXPECT_EQ(Lines(r.mem.printed()), expected);
  EXPECT_EQ(r.now().field, field::W2Wages1);
  EXPECT_EQ(r.Text(22, 10, 16), std::string(16, ' '));
  EXPECT_EQ(r.Text(23, 10, 16), std::string(16, ' '));
}

TEST(PrinterOffline, ContinueMeetsThePromptAgainAtTheNextFailingLine) {
  AppRun r;
  KeyAClient(r);
  r.env.printerFault = [](int write) {
    return write == 3 || write == 5 ? errnum::kDeviceFault : 0;
  };
  std::vector<int> promptsAtWrite;
  r.onWait = [&] {
    // The prompt's own text selects the waits, so the list holds one entry for each time it
    // appeared. {3, 5} also shows that write 4 went through between them.
    if (r.Text(22, 10, 16) == " Continue  or   ") promptsAtWrite.push_back(r.env.printerWrites());
  };
  r.Keys({Fn(7), Key::Char('c'), Key::Char('C')});
  r.Run();
  EXPECT_EQ(promptsAtWrite, (std::vector<int>{3, 5}));
  EXPECT_EQ(r.now().field, field::W2Wages1);
}

TEST(PrinterOffline, AnyOtherKeyShowsInvalidChoiceAndAsksAgainAtTheNextFailure) {
  AppRun r;
  KeyAClient(r);
  // The 'z' answers the prompt of write 3, and printing still goes on. Write 4 then fails and
  // brings the prompt that 'c' answers.
  r.env.printerFault = [](int write) {
    return write == 3 || write == 4 ? errnum::kDeviceFault : 0;
  };
  std::string invalid;
  r.con.onPause = [&](int seconds) {
    if (seconds == 1) invalid = r.Text(22, 10, 16);
  };
  r.Keys({Fn(7), Key::Char('z'), Key::Char('c')});
  r.Run();
  EXPECT_EQ(invalid, " Invalid choice ");
  // Two bells for each of the two failures, as the first test counts them at its prompt.
  EXPECT_EQ(r.con.bells(), 4);
  EXPECT_EQ(r.now().field, field::W2Wages1);
}

TEST(PrinterOffline, ExitReturnsToFieldOneWithTheRecordIntact) {
  for (char x : {'X', 'x'}) {
    AppRun r;
    KeyAClient(r);
    // Every write from the third on fails, so printing on after Exit would show as a count above
    // 3.
    r.env.printerFault = [](int write) { return write >= 3 ? errnum::kDeviceFault : 0; };
    r.Keys({Fn(7), Key::Char(static_cast<uint8_t>(x))});
    r.Run();
    EXPECT_EQ(r.now().field, 1);
    EXPECT_EQ(r.now().page, 0);
    EXPECT_EQ(r.env.printerWrites(), 3);
    EXPECT_EQ(Lines(r.mem.printed()).size(), 2u);
    ExpectClientIntact(r);
    EXPECT_EQ(r.Text(22, 10, 16), std::string(16, ' '));
  }
}

// File and printer errors of F7, F8 and F10: the error code and what failed,
// ten seconds, then the form back with the client intact.
struct CommandFault {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits.
  std::string name;
  // Runs after the client is keyed, so it can replace or erase the message file written there.
  std::function<void(AppRun&)> setUp;
  std::vector<Key> keys;
  int number;
  std::string detail;
};

class CommandFaults : public ::testing::TestWithParam<CommandFault> {};

TEST_P(CommandFaults, ShowTheErrorThenRestartWithTheRecordIntact) {
  const CommandFault& c = GetParam();
  AppRun r;
  KeyAClient(r);
  c.setUp(r);
  for (Key k : c.keys) r.con.PushKey(k);
  std::string line1, line2;
  double pauseStart = -1;
  // Only the error screen pauses for ten seconds; shorter pauses are other notices.
  r.con.onPause = [&](int seconds) {
    if (seconds != 10) return;
    // The error may be shown on another page than the form, so the page in view is the one read.
    const int shown = r.screen().page();
    line1 = r.Text(1, 1, 80, shown);
    line2 = r.Text(2, 1, 80, shown);
    pauseStart = r.con.now();
  };
  r.Run();
  const std::string code =
      std::string(kErrorPrefix) + PlainNumber(c.number) + " Contact Tenmarck Customer Service ";
  EXPECT_EQ(line1.substr(0, code.size()), code);
  // Only the presence of the number is checked, not its digits.
  EXPECT_NE(line1.substr(code.size(), 1), " ");  // the telephone number
  EXPECT_NE(line2.find(c.detail), std::string::npos) << line2;
  // No key is left to cut the pause short, so the clock has moved by the full ten seconds and by
  // nothing after it.
  EXPECT_DOUBLE_EQ(r.con.now(), pauseStart + 10);
  EXPECT_EQ(r.now().field, 1);
  EXPECT_EQ(r.now().page, 0);
  ExpectClientIntact(r);
}

INSTANTIATE_TEST_SUITE_P(
    F7F8F10, CommandFaults,
    ::testing::Values(
        CommandFault{"NoMessageFile",
                     [](AppRun& r) { r.mem.files().erase("custom.msg"); },
                     {Fn(7)},
                     errnum::kFileNotFound,
                     "custom.msg"},
        CommandFault{"TwoLineMessageFile",
                     [](AppRun& r) { r.mem.files()["custom.msg"] = "one\r\ntwo\r\n"; },
                     {Fn(7)},
                     errnum::kInputPastEnd,
                     "custom.msg"},
        CommandFault{"OutOfPaper",
                     [](AppRun& r) {
                       // Unlike a device fault, this error gets no Continue or Exit prompt: it
                       // goes straight to the error screen.
                       r.env.printerFault = [](int w) { return w == 4 ? errnum::kOutOfPaper : 0; };
                     },
                     {Fn(7)},
                     errnum::kOutOfPaper,
                     "printer"},
        CommandFault{"NoNamesFile", [](AppRun&) {}, {Fn(8)}, errnum::kFileNotFound, "taxnames.dat"},
        CommandFault{"SaveToAFullDisk",
                     [](AppRun& r) { r.env.FailWrites("taxnames.dat", errnum::kDiskFull); },
                     {Fn(10)},
                     errnum::kDiskFull,
                     "taxnames.dat"},
        CommandFault{"ClientsFileOnAFullDisk",
                     [](AppRun& r) { r.env.FailWrites("taxclients.csv", errnum::kDiskFull); },
                     {Fn(10)},
                     errnum::kDiskFull,
                     "taxclients.csv"},
        CommandFault{
            "ExportThatCannotBeCreated",
            [](AppRun& r) {
              // Even an empty names file lets F8 get past opening it; otherwise the case would end
              // as NoNamesFile does. The keys then choose 1 and type "out", which becomes out.dat.
              r.mem.files()["taxnames.dat"] = "";
              r.env.FailOpen("out.dat", errnum::kPermissionDenied);
            },
            {Fn(8), Key::Char('1'), Key::Char('o'), Key::Char('u'), Key::Char('t'), kEnter},
            errnum::kPermissionDenied,
            "out.dat"},
        CommandFault{
            "NamesFileThatFailsPartWay",
            [](AppRun& r) {
              // Fifty records of 38 bytes make 1,900, so the fault set at 1000 falls inside the
              // file, in the 27th record.
              for (int i = 0; i < 50; ++i)
                r.mem.files()["taxnames.dat"] +=
                    "\"A\",\"B\",\"C\",\"D\",\"E\",1,2,\"01-02-1994\"\r\n";
              r.env.FailReads("taxnames.dat", 1000, errnum::kDeviceIoError);
            },
            {Fn(8), Key::Char('1'), Key::Char('o'), Key::Char('u'), Key::Char('t'), kEnter},
            errnum::kDeviceIoError,
            "taxnames.dat"},
        CommandFault{"NamesReportOnADeadPrinter",
                     [](AppRun& r) {
                       r.mem.files()["taxnames.dat"] = "";
                       // Fails every write, so the report cannot get even its first line out.
                       r.env.printerFault = [](int) { return errnum::kDeviceTimeout; };
                     },
                     {Fn(8), Key::Char('3')},
                     errnum::kDeviceTimeout,
                     "printer"}),
    [](const auto& test) { return test.param.name; });

// An export that fails part way (the names file cannot be read on) leaves
// the former export under its name, whole.
TEST(CommandFaults, ExportThatFailsPartWayLeavesTheFormerExport) {
  AppRun r;
  KeyAClient(r);
  for (int i = 0; i < 50; ++i)
    r.mem.files()["taxnames.dat"] += "\"A\",\"B\",\"C\",\"D\",\"E\",1,2,\"01-02-1994\"\r\n";
  r.mem.files()["out.dat"] = "FORMER EXPORT\r\n";
  r.env.FailReads("taxnames.dat", 1000, errnum::kDeviceIoError);
  r.Keys({Fn(8), Key::Char('1'), Key::Char('o'), Key::Char('u'), Key::Char('t'), kEnter});
  r.Run();
  // Fails both if the old export was emptied at the start and if a partial one took its place.
  EXPECT_EQ(r.mem.files()["out.dat"], "FORMER EXPORT\r\n");
  ExpectClientIntact(r);
}

// The key that cuts the error screen short only dismisses it: typed into
// the name that the form reopens on, it would overwrite the client's name.
TEST(CommandFaults, TheKeyThatEndsTheErrorScreenIsNotTypedIntoTheForm) {
  // A blank and a letter would change the name; F9 would start an empty client. Each would show in
  // the checks below.
  for (Key dismiss : {Key::Char(' '), Key::Char('Z'), Fn(9)}) {
    AppRun r;
    KeyAClient(r);
    r.Keys({Fn(8), dismiss, kEnter});  // no names file yet
    r.Run();
    // The form reopens on field 1 and the Enter moves it to 2, so the key after the dismissing one
    // does reach the form.
    EXPECT_EQ(r.now().field, 2);
    ExpectClientIntact(r);
  }
}

// An illegal function call is injected where the editor reads a key.
void FailOnceOnPage(AppRun& r, int page) {
  // The hook outlives this function, so the flag is shared and not a local held by reference.
  auto fired = std::make_shared<bool>(false);
  r.onWait = [&r, page, fired] {
    // A field other than 0 means that the editor is waiting in a field. The flag is set before the
    // throw, so going back to the page later does not fail again.
    if (!*fired && r.now().page == page && r.now().field != 0) {
      *fired = true;
      throw RuntimeError(errnum::kIllegalFunctionCall, "injected");
    }
  };
}

TEST(IllegalFunctionCall, OnTheScheduleAPageTheFormComesBackAndItsCommandsAreMapped) {
  AppRun r;
  KeyAClient(r);
  r.Keys({Fn(5)});
  FailOnceOnPage(r, 1);
  // On the form again but with the page still marked open: F7 moves on,
  // F6 saves instead of erasing.
  r.Keys({Fn(7), kUp, Fn(6)});
  r.Run();
  EXPECT_EQ(r.now().page, 0);
  // The form is in view (page 0), but the loop still holds the Schedule A page as current. The
  // next test ends with 1 here, the value for the main form.
  EXPECT_EQ(r.app.loop().currentPage, 2);
  EXPECT_EQ(r.now().field, field::W2Wages1);
  // No printer job shows that F7 did not print, and the names file shows that F6 saved.
  EXPECT_EQ(r.mem.printerJobs(), 0);
  EXPECT_TRUE(r.mem.HasFile("taxnames.dat"));
  // The editor is back on the amount after F7 and Up, so its formatted text is not on the screen.
  ExpectClientIntact(r, false);
}

TEST(IllegalFunctionCall, TheMappingEndsWhenTheScheduleAPageIsOpenedAndClosed) {
  AppRun r;
  KeyAClient(r);
  r.Keys({Fn(5)});
  FailOnceOnPage(r, 1);
  // The first F5 opens the page again and the second closes it. F6 then erases as usual: the wages
  // are 0 and no names file appears.
  r.Keys({Fn(5), Fn(5), Fn(6)});
  r.Run();
  EXPECT_EQ(r.app.loop().currentPage, 1);
  EXPECT_EQ(r.rec().fieldValue[field::W2Wages1], 0);
  EXPECT_FALSE(r.mem.HasFile("taxnames.dat"));
}

TEST(IllegalFunctionCall, OnTheMainFormTheEditIsDroppedAndTheFormRedrawn) {
  AppRun r;
  KeyAClient(r);
  r.onWait = [&] {
    // Fails once the operator has typed over the amount.
    if (r.now().field == field::W2Wages1 && r.Text(2, 26, 1) == "9") {
      r.onWait = nullptr;
      throw RuntimeError(errnum::kIllegalFunctionCall, "injected");
    }
  };
  r.Keys({kHome, Key::Char('9'), Key::Char('9')});
  r.Run();
  EXPECT_EQ(r.now().page, 0);
  // The old text, right-aligned in six places, shows that the typed nines were dropped.
  EXPECT_EQ(r.rec().fieldText[field::W2Wages1], "  5000");
  ExpectClientIntact(r);
}

TEST(ProgramFault, EndsTheProgramWithTheErrorCode) {
  AppRun r;
  KeyAClient(r);
  r.onWait = [&] {
    // An overflow is not recovered from as an illegal function call is: Run returns false and the
    // status is 1.
    if (r.now().field == field::W2Wages1) throw RuntimeError(errnum::kOverflow, "injected");
  };
  EXPECT_FALSE(r.Run());
  EXPECT_EQ(r.status, 1);
  // The number carries a blank on each side, and the text after it begins with another, hence the
  // two blanks after the 6.
  const std::string code = std::string(kErrorPrefix) + " 6  Contact Tenmarck Customer Service ";
  EXPECT_EQ(r.Text(1, 1, code.size()), code);
  // This fault has no file or device to name, so the line that holds the detail for failed
  // commands stays blank.
  EXPECT_EQ(r.Text(2, 1, 80), std::string(80, ' '));
}

// The preparer's files of an installed program: custom.msg here, else in the
// user's settings folder, else in the system's; error 53 only when none has
// it, its second line naming where it was looked for. The support number of
// the error screen: EST1040_SUPPORT, else "support=" in est1040.conf in the
// same folders, else the build's number.
struct ErrorScreen {
  std::string line1, line2;
  std::string printed;
};

ErrorScreen PressF7(const std::map<std::string, std::string>& files,
                    const std::map<std::string, std::string>& variables) {
  AppRun r;
  KeyAClient(r);
  r.mem.files().erase("custom.msg");
  for (const auto& [name, text] : files) r.mem.files()[name] = text;
  r.mem.variables = variables;
  ErrorScreen seen;
  r.con.onPause = [&](int seconds) {
    if (seconds != 10) return;
    seen.line1 = r.Text(1, 1, 80, r.screen().page());
    seen.line2 = r.Text(2, 1, 80, r.screen().page());
  };
  r.Keys({Fn(7)});
  r.Run();
  seen.printed = r.mem.printed();
  return seen;
}

std::string Trimmed(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

TEST(FirstRun, CustomMsgFromTheCurrentTheUsersOrTheSystemsFolder) {
  MemoryEnv bare;
  const std::string system = ConfigFolders(bare).back();
  const std::map<std::string, std::string> home = {{"HOME", "/home/op"}};
  const std::string user = "/home/op/.config/est1040/";
  auto message = [](const std::string& first) { return first + "\r\ntwo\r\nthree\r\n"; };
  struct Case {
    std::map<std::string, std::string> files, variables;
    std::string firstLine;  // of the preparer's three
  } cases[] = {
      {{{system + "custom.msg", message("sys")}}, home, "sys"},
      {{{system + "custom.msg", message("sys")}, {user + "custom.msg", message("usr")}},
       home,
       "usr"},
      {{{"/x/est1040/custom.msg", message("xdg")}, {user + "custom.msg", message("usr")}},
       {{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "/x"}},
       "xdg"},
      // Relative: not a folder of the XDG rule, so ~/.config is.
      {{{user + "custom.msg", message("usr")}},
       {{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "x"}},
       "usr"},
      {{{"custom.msg", message("cwd")}, {user + "custom.msg", message("usr")}}, home, "cwd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    const ErrorScreen seen = PressF7(c.files, c.variables);
    EXPECT_EQ(seen.line1, "");
    EXPECT_NE(seen.printed.find("\r\n\r\n" + c.firstLine + "\r\ntwo\r\nthree\r\n"),
              std::string::npos);
  }

  const ErrorScreen none = PressF7({}, home);
  EXPECT_EQ(none.printed, "");
  EXPECT_EQ(none.line1.substr(0, 17), "Error Code :  53 ");
  EXPECT_EQ(Trimmed(none.line2), "custom.msg not found in ./, ~/.config/est1040/ or " + system);
  EXPECT_LE(Trimmed(none.line2).size(), 79u);
  // A file that is there but cannot be read is its own error, not absent.
  AppRun r;
  KeyAClient(r);
  r.mem.files().erase("custom.msg");
  r.mem.variables = home;
  r.mem.files()[system + "custom.msg"] = message("sys");
  r.env.FailOpen(user + "custom.msg", errnum::kPermissionDenied);
  std::string line1;
  r.con.onPause = [&](int seconds) {
    if (seconds == 10) line1 = r.Text(1, 1, 17, r.screen().page());
  };
  r.Keys({Fn(7)});
  r.Run();
  EXPECT_EQ(line1, "Error Code :  70 ");
  EXPECT_EQ(r.mem.printed(), "");
}

TEST(FirstRun, TheSupportNumberIsASetting) {
  MemoryEnv bare;
  const std::string system = ConfigFolders(bare).back();
  const std::string user = "/home/op/.config/est1040/";
  const std::string contact = "Error Code :  53  Contact Tenmarck Customer Service ";
  struct Case {
    std::map<std::string, std::string> files, variables;
    std::string shown;
  } cases[] = {
      {{}, {{"HOME", "/home/op"}}, "1-800-555-0142"},
      {{{system + "est1040.conf", "# the office\nsupport = 555-0100\n"}},
       {{"HOME", "/home/op"}},
       "555-0100"},
      {{{system + "est1040.conf", "support=555-0100\r\n"},
        {user + "est1040.conf", "other=1\r\n support =555-0199 \r\n"}},
       {{"HOME", "/home/op"}},
       "555-0199"},
      // A file that does not set it leaves it to the next folder.
      {{{system + "est1040.conf", "support=555-0100\n"}, {"est1040.conf", "#support=1\n"}},
       {{"HOME", "/home/op"}},
       "555-0100"},
      {{{"est1040.conf", "support=555-0100\n"}},
       {{"EST1040_SUPPORT", "(555) 010-0777"}},
       "(555) 010-0777"},
      {{{"est1040.conf", "support=555-0100\n"}}, {{"EST1040_SUPPORT", ""}}, "555-0100"},
      // No longer than the first row has room for.
      {{}, {{"EST1040_SUPPORT", std::string(40, '9')}}, std::string(80 - contact.size(), '9')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const ErrorScreen seen = PressF7(c.files, c.variables);
    EXPECT_EQ(seen.line1.substr(0, contact.size()), contact);
    EXPECT_EQ(Trimmed(seen.line1.substr(contact.size())), c.shown);
  }
}

}  // namespace
}  // namespace est::apptest
