// F10 and the clients file through the whole program: the row of a keyed
// client byte for byte, the header of a new file, two saves, and a save that
// fails with the form given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../unit/cli_test_support.h"
#include "known_client.h"
#include "names/clients_file.h"
#include "tools/clients_cli.h"

namespace est::apptest {
namespace {

constexpr const char* kKnownRow =
    "1994-02-14 09:30:00 4711-1,\"SMITH, JOHN              \",\"12 ELM ST                \","
    "\"SPRINGFIELD, IL 62701    \",(555)-123-4567,123-45-6789,M,1,18000,2100,T,9500,800,S,"
    "0,0,T,0,0,T,0,0,T,-1500,0,S,0,0,T,1200,350,0,0,0,500,Y,300,2000,3,2,1,"
    "4000,1500,2200,0,6000,900,0,0,700,400,0\r\n";

TEST(ClientsFile, F10AppendsTheHeaderAndTheWholeClientAfterTheNamesRecord) {
  AppRun r;
  KeyClient(r, KnownClient());
  r.Keys({Fn(10)});
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(r.mem.files()["taxclients.csv"], std::string(ClientsHeader()) + kKnownRow);
  EXPECT_EQ(ClientsHeader().substr(0, 35), "CaseId,ClientName,ClientAddress,Cli");
  EXPECT_EQ(ClientsHeader().substr(ClientsHeader().size() - 40),
            "OtherTwoPercentExpenses,MiscDeductions\r\n");
  // The names record is written as it always was, and first.
  const std::string names = r.mem.files()["taxnames.dat"];
  EXPECT_EQ(names.substr(0, 29), "\"SMITH, JOHN              \",\"");
  EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 1);
  // The form is left as it was: the editor on the name.
  EXPECT_EQ(r.now().field, 1);
  EXPECT_EQ(r.Text(2, 55, 11), "SMITH, JOHN");
}

TEST(ClientsFile, ASecondSaveAppendsARowAndNoSecondHeader) {
  AppRun r;
  r.mem.files()["taxclients.csv"] = std::string(ClientsHeader()) + "old row\r\n";
  KeyClient(r, KnownClient());
  r.Keys({Fn(10)});
  r.onWait = [&] {
    // Saved once: the clock moves on before the second F10.
    if (r.mem.files().count("taxnames.dat")) r.mem.SetTime(17, 5, 9);
  };
  r.Keys({Fn(10)});
  ASSERT_TRUE(r.Run());
  std::string second = kKnownRow;
  second.replace(0, 26, "1994-02-14 17:05:09 4711-2");
  EXPECT_EQ(r.mem.files()["taxclients.csv"],
            std::string(ClientsHeader()) + "old row\r\n" + kKnownRow + second);
}

TEST(ClientsFile, AFreshFormSavesItsStartValues) {
  AppRun r;
  r.Keys({Fn(10)});
  ASSERT_TRUE(r.Run());
  EXPECT_EQ(
      r.mem.files()["taxclients.csv"],
      std::string(ClientsHeader()) +
          "1994-02-14 09:30:00 4711-1,,,,,,S,0,0,0,T,0,0,T,0,0,T,0,0,T,0,0,T,0,0,T,0,0,T,0,0,0,0,0,"
          "0,N,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
}

// Keys the known client and presses F10, which is to fail: `detail` gets
// the line of the error screen that says what failed.
void KeyAndSaveShowingAnError(AppRun& r, std::string& detail) {
  KeyClient(r, KnownClient());
  r.con.onPause = [&](int seconds) {
    if (seconds == 10) detail = r.Text(2, 1, 80, r.screen().page());
  };
  r.Keys({Fn(10)});
  ASSERT_TRUE(r.Run());
}

// Both files as a test finds them before a save: one client in each.
const std::string kNamesBefore = "\"OLD\",\"\",\"\",\"\",\"\",1,2,\"01-02-1994\"\r\n";
const std::string kClientsBefore = std::string(ClientsHeader()) + "old row\r\n";

// The clients file's write fails part way (a full disk), after the names
// file took its line: both files are cut back to what they held, the error
// is shown, and the form comes back with the client.
TEST(ClientsFile, AFailedSecondWriteTakesBackTheFirstAndTheFormIsIntact) {
  AppRun r;
  r.mem.files()["taxnames.dat"] = kNamesBefore;
  r.mem.files()["taxclients.csv"] = kClientsBefore;
  r.env.FailWrites("taxclients.csv", errnum::kDiskFull);
  std::string detail;
  ASSERT_NO_FATAL_FAILURE(KeyAndSaveShowingAnError(r, detail));
  EXPECT_EQ(r.mem.files()["taxnames.dat"], kNamesBefore);
  EXPECT_EQ(r.mem.files()["taxclients.csv"], kClientsBefore);
  EXPECT_NE(detail.find("taxclients.csv"), std::string::npos) << detail;
  EXPECT_EQ(r.now().field, 1);
  EXPECT_EQ(r.now().page, 0);
  EXPECT_EQ(r.Text(2, 55, 11), "SMITH, JOHN");
  EXPECT_EQ(r.Text(2, 24, 10), " 18,000.00");
  EXPECT_EQ(r.rec().fieldValue[field::MortgageInterest], 6000);
}

// A lock that another program holds on either file, or a first write that
// fails: error 70 (or the write's own), nothing written to either file; the
// next F10, once the way is clear, saves the client once to each.
TEST(ClientsFile, ASaveThatCannotBeMadeWritesNeitherFileAndTheNextSavesOnce) {
  const struct {
    const char* what;
    std::function<void(AppRun&)> fault, clear;
    int number;
  } cases[] = {
      {"clients file locked", [](AppRun& r) { r.mem.HoldLock("taxclients.csv"); },
       [](AppRun& r) { r.mem.ReleaseLock("taxclients.csv"); }, errnum::kPermissionDenied},
      {"names file locked", [](AppRun& r) { r.mem.HoldLock("taxnames.dat"); },
       [](AppRun& r) { r.mem.ReleaseLock("taxnames.dat"); }, errnum::kPermissionDenied},
      {"lock fault", [](AppRun& r) { r.env.FailLock("taxclients.csv"); }, nullptr,
       errnum::kPermissionDenied},
      {"names write fails",
       [](AppRun& r) { r.env.FailWrites("taxnames.dat", errnum::kDeviceIoError); }, nullptr,
       errnum::kDeviceIoError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppRun r;
    r.mem.files()["taxnames.dat"] = kNamesBefore;
    r.mem.files()["taxclients.csv"] = kClientsBefore;
    c.fault(r);
    std::string shown;
    KeyClient(r, KnownClient());
    r.con.onPause = [&](int seconds) {
      if (seconds == 10 && shown.empty()) {
        shown = r.Text(1, 1, 80, r.screen().page());
        EXPECT_EQ(r.mem.files()["taxnames.dat"], kNamesBefore);
        EXPECT_EQ(r.mem.files()["taxclients.csv"], kClientsBefore);
        if (c.clear) c.clear(r);
      }
    };
    r.Keys({Fn(10)});
    if (c.clear) r.Keys({Key::Char(' '), Fn(10)});  // the key that ends the error's wait
    ASSERT_TRUE(r.Run());
    EXPECT_NE(shown.find("Error Code :  " + std::to_string(c.number)), std::string::npos) << shown;
    if (!c.clear) continue;
    const std::string names = r.mem.files()["taxnames.dat"];
    const std::string clients = r.mem.files()["taxclients.csv"];
    EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 2) << names;
    EXPECT_EQ(std::count(clients.begin(), clients.end(), '\n'), 3) << clients;
    EXPECT_EQ(clients.substr(kClientsBefore.size()), std::string(kKnownRow).replace(25, 1, "2"));
  }
}

// The names of today's header, in order.
std::vector<std::string> TodaysColumns() {
  std::vector<std::string> names;
  std::stringstream in(std::string(ClientsHeader().substr(0, ClientsHeader().size() - 2)));
  for (std::string name; std::getline(in, name, ',');) names.push_back(name);
  return names;
}

std::string HeaderOf(const std::vector<std::string>& names) {
  std::string header;
  for (const std::string& name : names) header += (header.empty() ? "" : ",") + name;
  return header + "\r\n";
}

// What `print` and `open`, given no file, make of the clients files.
struct ReadBack {
  int printStatus = -1, openStatus = -1;
  std::string printed, errors;
  ClientRecord opened;
};
ReadBack ReadBackOf(const std::map<std::string, std::string>& files) {
  ReadBack back;
  cli_test::ToolRun print;
  for (const auto& [name, bytes] : files) print.mem.files()[name] = bytes;
  print.mem.files()["custom.msg"] = "Prepared by A. Preparer\r\nCall us\r\nThank you\r\n";
  back.printStatus = PrintSavedClients(PrintOptions{}, print.env);
  back.printed = print.mem.output();
  cli_test::ToolRun open;
  for (const auto& [name, bytes] : files) open.mem.files()[name] = bytes;
  OpenOptions options;
  options.file = kClientsFileName;
  options.key = "6789";
  back.openStatus = FindSavedClient(options, open.env, back.opened);
  back.errors = print.mem.errors() + open.mem.errors();
  return back;
}

// A clients file of another version of the program: one with every column
// of the row (moved, or beside columns this one does not know) takes the
// row in its own columns, so that `print` and `open` read back the client
// saved under today's header; one that lacks a column of the row is left
// as it is and the row goes on to taxclients-2.csv, then -3, up to -9,
// which `print` and `open` read on into.
TEST(ClientsFile, AFileOfAnotherVersionTakesTheSaveInItsColumnsOrGoesOnToTheNext) {
  const std::vector<std::string> today = TodaysColumns();
  std::vector<std::string> reordered(today.rbegin(), today.rend());
  reordered.insert(reordered.begin() + 20, "Version");
  std::vector<std::string> older = today;
  older.erase(std::find(older.begin(), older.end(), "ChildHealthInsurance"));
  const std::string olderFile = HeaderOf(older);
  // A newer version's row, with values in two columns this one does not know.
  const std::string newerHeader =
      HeaderOf(today).insert(ClientsHeader().size() - 2, ",SpouseEmail,Version");
  std::string newerRow = kKnownRow;
  newerRow.replace(newerRow.size() - 2, 2, ",\"a@b.example, home\",7\r\n").replace(25, 1, "0");
  const std::string known = kKnownRow;

  const struct {
    const char* kind;
    std::map<std::string, std::string> before;  // the files before the save
    std::string savedIn;                        // the file the row goes to
    std::string after;                          // it, after the save
    int clients;                                // that it then prints
  } cases[] = {
      {"newer, with columns this version does not know",
       {{"taxclients.csv", newerHeader + newerRow}},
       "taxclients.csv",
       newerHeader + newerRow + known.substr(0, known.size() - 2) + ",,\r\n",
       2},
      {"columns in another order, one unknown among them",
       {{"taxclients.csv", HeaderOf(reordered)}},
       "taxclients.csv",
       "",
       1},
      {"older, without a column the row needs",
       {{"taxclients.csv", olderFile}},
       "taxclients-2.csv",
       std::string(ClientsHeader()) + kKnownRow,
       1},
      {"older, and its next file too",
       {{"taxclients.csv", olderFile}, {"taxclients-2.csv", olderFile}},
       "taxclients-3.csv",
       std::string(ClientsHeader()) + kKnownRow,
       1},
      {"the next file already of today's columns",
       {{"taxclients.csv", olderFile}, {"taxclients-2.csv", std::string(ClientsHeader())}},
       "taxclients-2.csv",
       std::string(ClientsHeader()) + kKnownRow,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    AppRun r;
    for (const auto& [name, bytes] : c.before) r.mem.files()[name] = bytes;
    KeyClient(r, KnownClient());
    r.Keys({Fn(10)});
    ASSERT_TRUE(r.Run());
    // Every other file as it was, the names record written.
    for (const auto& [name, bytes] : c.before) {
      if (name != c.savedIn) {
        EXPECT_EQ(r.mem.files()[name], bytes) << name;
      }
    }
    EXPECT_EQ(std::count(r.mem.files()["taxnames.dat"].begin(), r.mem.files()["taxnames.dat"].end(),
                         '\n'),
              1);
    const std::string saved = r.mem.files()[c.savedIn];
    if (!c.after.empty()) {
      EXPECT_EQ(saved, c.after);
    }
    const auto was = c.before.find(c.savedIn);
    if (was != c.before.end()) {
      EXPECT_EQ(saved.substr(0, was->second.size()), was->second);
    }

    std::map<std::string, std::string> files;
    for (int n = 1; n <= kClientsFiles; ++n)
      if (r.mem.files().count(ClientsFileName(n)))
        files[ClientsFileName(n)] = r.mem.files()[ClientsFileName(n)];
    const ReadBack back = ReadBackOf(files);
    EXPECT_EQ(back.errors, "");
    EXPECT_EQ(back.printStatus, 0);
    EXPECT_EQ(back.openStatus, 0);
    // As the same clients saved under today's header read back.
    std::string todays(ClientsHeader());
    for (int i = 0; i < c.clients; ++i) todays += kKnownRow;
    const ReadBack expected = ReadBackOf({{"taxclients.csv", todays}});
    ASSERT_EQ(expected.printStatus, 0);
    ASSERT_EQ(expected.openStatus, 0);
    EXPECT_EQ(back.printed, expected.printed);
    EXPECT_EQ(back.opened.fieldValue, expected.opened.fieldValue);
    EXPECT_EQ(back.opened.fieldText, expected.opened.fieldText);
  }
}

// A save passed on to the next file is still all or none: when that
// file's write fails, the names file is cut back too.
TEST(ClientsFile, AFailedWriteToTheNextFileTakesBackTheNamesLine) {
  AppRun r;
  const std::string older = "CaseId,W2Wages1\r\nx,5\r\n";
  r.mem.files()["taxnames.dat"] = kNamesBefore;
  r.mem.files()["taxclients.csv"] = older;
  r.env.FailWrites("taxclients-2.csv", errnum::kDiskFull);
  std::string detail;
  ASSERT_NO_FATAL_FAILURE(KeyAndSaveShowingAnError(r, detail));
  EXPECT_EQ(r.mem.files()["taxnames.dat"], kNamesBefore);
  EXPECT_EQ(r.mem.files()["taxclients.csv"], older);
  // The next file it made for the save is gone again.
  EXPECT_FALSE(r.mem.HasFile("taxclients-2.csv"));
  EXPECT_NE(detail.find("taxclients-2.csv"), std::string::npos) << detail;
  EXPECT_EQ(r.Text(2, 55, 11), "SMITH, JOHN");
}

// When every file of the chain lacks a column of the row, nothing is
// saved: the error is shown, every file stays as it was and the form comes
// back.
TEST(ClientsFile, WhenNoFileOfTheChainTakesTheRowNothingIsSaved) {
  AppRun r;
  const std::string older = "CaseId,W2Wages1\r\nx,5\r\n";
  for (int n = 1; n <= kClientsFiles; ++n) r.mem.files()[ClientsFileName(n)] = older;
  std::string detail;
  ASSERT_NO_FATAL_FAILURE(KeyAndSaveShowingAnError(r, detail));
  for (int n = 1; n <= kClientsFiles; ++n) EXPECT_EQ(r.mem.files()[ClientsFileName(n)], older);
  EXPECT_EQ(r.mem.files().count("taxclients-10.csv"), 0u);
  // The names file it made for the save is gone again.
  EXPECT_FALSE(r.mem.HasFile("taxnames.dat"));
  EXPECT_NE(detail.find("taxclients-9.csv begins with other columns"), std::string::npos) << detail;
  EXPECT_EQ(r.now().field, 1);
  EXPECT_EQ(r.Text(2, 55, 11), "SMITH, JOHN");
}

// A save that is refused makes no file: a new empty names file would lock
// out a colleague whose umask or group differ as surely as a full one. A
// file that was there already stays as it was.
TEST(ClientsFile, ARefusedSaveLeavesNoNewFile) {
  const struct {
    const char* what;
    std::function<void(AppRun&)> fault;
  } cases[] = {
      // The program holding the lock has the file open: it is there.
      {"clients file locked",
       [](AppRun& r) {
         r.mem.files()["taxclients.csv"] = kClientsBefore;
         r.mem.HoldLock("taxclients.csv");
       }},
      {"names write fails",
       [](AppRun& r) { r.env.FailWrites("taxnames.dat", errnum::kDeviceIoError); }},
      {"clients write fails",
       [](AppRun& r) { r.env.FailWrites("taxclients.csv", errnum::kDiskFull); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppRun r;
    c.fault(r);
    std::string detail;
    ASSERT_NO_FATAL_FAILURE(KeyAndSaveShowingAnError(r, detail));
    EXPECT_FALSE(r.mem.HasFile("taxnames.dat")) << detail;
    if (r.mem.HasFile("taxclients.csv")) {
      EXPECT_EQ(r.mem.files()["taxclients.csv"], kClientsBefore) << detail;
    }
  }
}

// Another program renames the names file away and puts another in its
// place. While the save waits for its lock: the save lands in the file now
// under the name. After the names file took the line, before the save is
// shown as done: the save is taken back and reported, never shown as done.
TEST(ClientsFile, AFileReplacedUnderTheSaveIsNeverShownAsSaved) {
  {
    AppRun r;
    r.mem.files()["taxnames.dat"] = kNamesBefore;
    bool replaced = false;
    r.mem.afterLock = [&](const std::string& name) {
      if (name != "taxnames.dat" || replaced) return;
      replaced = true;
      r.mem.ReplaceFile("taxnames.dat", "");
    };
    KeyClient(r, KnownClient());
    r.Keys({Fn(10)});
    ASSERT_TRUE(r.Run());
    const std::string names = r.mem.files()["taxnames.dat"];
    EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 1) << names;
    EXPECT_EQ(names.substr(0, 12), "\"SMITH, JOHN") << names;
  }
  {
    AppRun r;
    r.mem.files()["taxnames.dat"] = kNamesBefore;
    r.mem.files()["taxclients.csv"] = kClientsBefore;
    // Once the clients file is locked the names file is opened, locked and
    // checked: the swap then comes too late for the lock to see it.
    r.mem.afterLock = [&](const std::string& name) {
      if (name == "taxclients.csv") r.mem.ReplaceFile("taxnames.dat", kNamesBefore);
    };
    std::string detail;
    ASSERT_NO_FATAL_FAILURE(KeyAndSaveShowingAnError(r, detail));
    EXPECT_NE(detail.find("taxnames.dat was moved or replaced"), std::string::npos) << detail;
    EXPECT_EQ(r.mem.files()["taxnames.dat"], kNamesBefore);
    EXPECT_EQ(r.mem.files()["taxclients.csv"], kClientsBefore);
  }
}

// The cut-back after a failed second write can fail too (a file system
// that refuses it): the error says so, naming the file left holding part of
// the save, instead of claiming the save was taken back.
TEST(ClientsFile, ACutBackThatFailsIsReported) {
  AppRun r;
  r.mem.files()["taxnames.dat"] = kNamesBefore;
  r.mem.files()["taxclients.csv"] = kClientsBefore;
  r.env.FailWrites("taxclients.csv", errnum::kDiskFull);
  r.env.FailTruncate("taxnames.dat");
  std::string detail;
  ASSERT_NO_FATAL_FAILURE(KeyAndSaveShowingAnError(r, detail));
  EXPECT_NE(detail.find("taxnames.dat could not be cut back"), std::string::npos) << detail;
}

}  // namespace
}  // namespace est::apptest
