// The names commands in a real terminal: F10 then the plain export from F8,
// and F7 to the default printer file, with the files they leave behind.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tmux_harness.h"

namespace est::term {
namespace {

int ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return st.st_mode & 0777;
}

class NamesTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    EST_REQUIRE_TMUX();
    ::unsetenv("EST1040_PRINTER");  // the default: printer.txt in the working directory
    t_ = std::make_unique<TmuxSession>(ProgramPath());
    ASSERT_NO_FATAL_FAILURE(PassTitleScreen(*t_));
  }
  void Leave() { ExitThroughPrompt(*t_); }
  std::string Path(const std::string& name) { return t_->WorkDir() + "/" + name; }
  std::unique_ptr<TmuxSession> t_;
};

TEST_F(NamesTerminal, SaveThenExportPlainToAFile) {
  ASSERT_TRUE(t_->Type("SMITH, JOHN"));
  ASSERT_TRUE(t_->Key("Enter"));
  const std::string form = t_->ScreenText();
  ASSERT_TRUE(t_->Key("F10"));
  ASSERT_TRUE(t_->WaitFor([&] { return t_->HasFile("taxnames.dat"); })) << t_->ScreenText();
  EXPECT_EQ(t_->ScreenText(), form);  // the save shows nothing

  ASSERT_TRUE(t_->Key("F8"));
  ASSERT_TRUE(t_->WaitForText("Enter the number of the Export function", 5, 20))
      << t_->ScreenText();
  EXPECT_EQ(t_->Text(7, 25, 40), "1 - Export to file / No quotes or commas");
  EXPECT_EQ(t_->Text(12, 25, 8), "5 - Exit");
  ASSERT_TRUE(t_->Key("1"));
  ASSERT_TRUE(t_->WaitForText("What filename? (8 characters max.) :? ", 5, 20)) << t_->ScreenText();
  ASSERT_TRUE(t_->Type("clients1994"));
  ASSERT_TRUE(t_->WaitForText("clients1994", 5, 58)) << t_->ScreenText();
  ASSERT_TRUE(t_->Key("Enter"));
  ASSERT_TRUE(t_->WaitForGone("What filename?")) << t_->ScreenText();
  ASSERT_TRUE(t_->WaitSettled());
  EXPECT_EQ(t_->ScreenText(), form);  // the main form again, unchanged

  const std::string saved = t_->ReadFile("taxnames.dat");
  EXPECT_EQ(saved.substr(0, 13), "\"SMITH, JOHN ");
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 1);
  ASSERT_TRUE(t_->HasFile("clients1.dat"));
  const std::string exported = t_->ReadFile("clients1.dat");
  EXPECT_EQ(exported.substr(0, 12), "SMITH, JOHN ");
  EXPECT_EQ(exported.substr(exported.size() - 2), "\r\n");
  // Clients' data is kept from other users.
  EXPECT_EQ(ModeOf(Path("taxnames.dat")), 0600);
  EXPECT_EQ(ModeOf(Path("clients1.dat")), 0600);
  Leave();
}

// Esc at the file name of either export leaves the menu as "5 - Exit" does:
// the main form again, on the field where F8 was pressed, and no file made.
TEST_F(NamesTerminal, EscAtTheFileNameLeavesTheMenuWithoutAFile) {
  ASSERT_TRUE(t_->Type("SMITH, JOHN"));
  ASSERT_TRUE(t_->Key("F10"));
  ASSERT_TRUE(t_->WaitFor([&] { return t_->HasFile("taxnames.dat"); })) << t_->ScreenText();
  const std::string form = t_->ScreenText();
  const std::string saved = t_->ReadFile("taxnames.dat");
  for (const char* choice : {"1", "2"}) {
    ASSERT_TRUE(t_->Key("F8"));
    ASSERT_TRUE(t_->WaitForText("5 - Exit", 12, 25)) << t_->ScreenText();
    ASSERT_TRUE(t_->Key(choice));
    ASSERT_TRUE(t_->WaitForText("What filename?", 5, 20)) << t_->ScreenText();
    ASSERT_TRUE(t_->Type("abc"));
    ASSERT_TRUE(t_->Key("Escape"));
    ASSERT_TRUE(t_->WaitForGone("What filename?")) << choice << "\n" << t_->ScreenText();
    ASSERT_TRUE(t_->WaitSettled());
    EXPECT_EQ(t_->ScreenText(), form) << choice;
    EXPECT_FALSE(t_->HasFile("abc.dat")) << choice;
    EXPECT_FALSE(t_->HasFile(".dat")) << choice;
  }
  EXPECT_EQ(t_->ReadFile("taxnames.dat"), saved);
  // Editing the name again, from its first position.
  const TmuxSession::Cursor cursor = t_->CursorState();
  EXPECT_EQ(cursor.row, 2);
  EXPECT_EQ(cursor.col, 55);
  Leave();
}

TEST_F(NamesTerminal, PrintedEstimateGoesToPrinterTxt) {
  std::ofstream(Path("custom.msg"), std::ios::binary)
      << "Prepared by A. Preparer\r\nline two\r\nline three\r\nnot printed\r\n";
  ASSERT_TRUE(t_->Type("SMITH, JOHN"));
  ASSERT_TRUE(t_->Key("Enter"));
  const std::string form = t_->ScreenText();
  ASSERT_TRUE(t_->Key("F7"));
  ASSERT_TRUE(t_->WaitFor([&] {
    return t_->HasFile("printer.txt") &&
           t_->ReadFile("printer.txt").find("\f\r\n") != std::string::npos;
  })) << t_->ScreenText();
  ASSERT_TRUE(t_->WaitSettled());
  EXPECT_EQ(t_->ScreenText(), form);  // printing writes nothing on the screen

  const std::string printed = t_->ReadFile("printer.txt");
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 59);
  EXPECT_EQ(printed.substr(0, 49), "          Tenmarck's  1993 Federal 1040 ORROWEN\r\n");
  EXPECT_NE(printed.find("\r\n    SMITH, JOHN "), std::string::npos);
  EXPECT_NE(printed.find("\r\nline three\r\n\r\n\r\n\f\r\n"), std::string::npos);
  EXPECT_EQ(printed.find("not printed"), std::string::npos);
  EXPECT_EQ(ModeOf(Path("printer.txt")), 0600);
  Leave();
}

// A data folder that others can write to: a link named like an export is
// replaced by the export, the names file it leads to untouched; an export
// over another user's world-readable file is the user's own, owner only;
// and a names file that is another user's link is not written through
// (error 75, the form back with the client).
TEST_F(NamesTerminal, SharedFolderLinksAndModes) {
  ASSERT_TRUE(t_->Type("SMITH, JOHN"));
  ASSERT_TRUE(t_->Key("F10"));
  ASSERT_TRUE(t_->WaitFor([&] { return t_->HasFile("taxnames.dat"); })) << t_->ScreenText();
  const std::string saved = t_->ReadFile("taxnames.dat");
  ASSERT_EQ(::symlink("taxnames.dat", Path("x.dat").c_str()), 0);
  std::ofstream(Path("open.dat")) << "someone else's\r\n";
  ASSERT_EQ(::chmod(Path("open.dat").c_str(), 0666), 0);
  for (const char* name : {"x", "open"}) {
    ASSERT_TRUE(t_->Key("F8"));
    ASSERT_TRUE(t_->WaitForText("5 - Exit", 12, 25)) << t_->ScreenText();
    ASSERT_TRUE(t_->Key("1"));
    ASSERT_TRUE(t_->WaitForText("What filename?", 5, 20)) << t_->ScreenText();
    ASSERT_TRUE(t_->Type(name));
    ASSERT_TRUE(t_->Key("Enter"));
    ASSERT_TRUE(t_->WaitForText("SMITH, JOHN", 2, 55)) << t_->ScreenText();
    const std::string file = Path(std::string(name) + ".dat");
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    EXPECT_EQ(t_->ReadFile(std::string(name) + ".dat").substr(0, 12), "SMITH, JOHN ") << name;
  }
  EXPECT_EQ(t_->ReadFile("taxnames.dat"), saved);

  if (::geteuid() == 0) {
    std::ofstream(Path("victim")) << "not a names file\r\n";
    ASSERT_EQ(::rename(Path("taxnames.dat").c_str(), Path("saved.dat").c_str()), 0);
    ASSERT_EQ(::symlink("victim", Path("taxnames.dat").c_str()), 0);
    ASSERT_EQ(::lchown(Path("taxnames.dat").c_str(), 65534, 65534), 0);
    ASSERT_TRUE(t_->Key("F10"));
    ASSERT_TRUE(t_->WaitForText("Error Code :  75 ", 1, 1)) << t_->ScreenText();
    EXPECT_EQ(t_->Row(2).substr(0, 35), "taxnames.dat is a link of nobody; i") << t_->ScreenText();
    ASSERT_TRUE(t_->Key("Enter"));
    ASSERT_TRUE(t_->WaitForText("SMITH, JOHN", 2, 55)) << t_->ScreenText();
    EXPECT_EQ(t_->ReadFile("victim"), "not a names file\r\n");
  }
  Leave();
  if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to make (lchown)";
}

}  // namespace
}  // namespace est::term

namespace est::term {
namespace {

// `est1040 names report` on a terminal, from a names file whose name sets
// the terminal's title and clears its screen: the bytes are shown as \xHH,
// never acted on.
TEST(NamesToolTerminal, ControlBytesOfACraftedNamesFileAreShownNotActedOn) {
  EST_REQUIRE_TMUX();
  char dir[] = "/tmp/est-crafted-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/crafted.dat";
  std::ofstream(file, std::ios::binary)
      << "\"\x1b]0;PWNED\x07\x1b[2JSMITH\",\"\",\"\",\"\",\"\",1,2,\"01-02-1994\"\r\n";
  {
    TmuxSession t(ProgramPath(), {"names", "report", "--file", file});
    const auto rc = t.WaitForExit();
    ASSERT_TRUE(rc.has_value());
    EXPECT_EQ(*rc, 0) << t.StdErr();
    EXPECT_TRUE(t.WaitForText("\\x1b]0;PWNED\\x07\\x1b[2JSMITH")) << t.ScreenText();
    EXPECT_EQ(t.Tmux("display-message -p '#{pane_title}'").find("PWNED"), std::string::npos);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace est::term
