// The printer off line as the operator meets it: EST1040_PRINTER names a file
// in a folder that does not exist, so every line fails with a device fault
// until the folder appears.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../unit/held_terminal_line.h"
#include "app_harness.h"
#include "platform/posix/posix_env.h"

namespace est::apptest {
namespace {

namespace fs = std::filesystem;

class RealPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/est1040-printer-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    target_ = dir_ / "spool" / "printer.txt";
    setenv("EST1040_PRINTER", target_.c_str(), 1);
    r.mem.openPrinter = [this] { return files_.OpenPrinter(); };
    r.mem.files()["custom.msg"] = "Prepared by A. Preparer\r\nCall us\r\nThank you\r\n";
    r.con.onPause = [this](int seconds) {
      const int page = r.screen().page();  // 1 in the names menu
      if (seconds == 2 && r.Text(22, 10, 16, page) == " Printer Offline") ++offlineNotices;
    };
  }
  void TearDown() override {
    unsetenv("EST1040_PRINTER");
    fs::remove_all(dir_);
  }
  std::string Printed() {
    std::ifstream in(target_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  AppRun r;
  PosixEnv files_;
  fs::path dir_;
  fs::path target_;
  int offlineNotices = 0;
};

TEST_F(RealPrinter, ContinueMeetsEveryFailingLineAndAPrinterThatComesBackTakesTheRest) {
  r.Type("SMITH");
  r.Keys({Fn(7)});
  // Two failing lines answered with C; the printer comes back while the
  // second prompt waits, so the third line and all after it print.
  int prompts = 0;
  r.onWait = [&] {
    if (r.Text(22, 10, 16) == " Continue  or   " && ++prompts == 2)
      fs::create_directories(target_.parent_path());
  };
  r.Type("cC");
  EXPECT_TRUE(r.Run());
  EXPECT_EQ(offlineNotices, 2);
  EXPECT_EQ(prompts, 2);
  // Lines 1 and 2 were lost; the job goes on from line 3 (empty) to the
  // form feed.
  const std::string printed = Printed();
  EXPECT_EQ(printed.substr(0, 11), "\r\n    SMITH");
  EXPECT_EQ(printed.substr(printed.size() - 3), "\f\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The prompt is blanked and the form goes on at the field of F7.
  EXPECT_EQ(r.Text(22, 10, 16), std::string(16, ' '));
  EXPECT_EQ(r.now().field, field::ClientName);
}

TEST_F(RealPrinter, ExitGoesBackToFieldOneWithTheClientIntact) {
  r.Type("SMITH");
  r.TabTo(field::W2Wages1);
  r.Type("5000");
  r.Keys({kEnter, Fn(7)});
  r.Type("x");
  EXPECT_TRUE(r.Run());
  EXPECT_EQ(offlineNotices, 1);
  EXPECT_FALSE(fs::exists(target_));
  EXPECT_EQ(r.now().field, field::ClientName);
  EXPECT_EQ(r.rec().fieldValue[field::W2Wages1], 5000);
  EXPECT_EQ(r.Text(2, 24, 10), "  5,000.00");
  EXPECT_EQ(r.Text(2, 55, 5), "SMITH");
}

// A print command that never ends: after the wait the operator gets the
// printer prompt, and X brings the form back.
TEST_F(RealPrinter, PrintCommandThatDoesNotFinishGivesThePrinterPrompt) {
  const fs::path pidFile = dir_ / "pid";
  setenv("EST1040_PRINTER", ("|echo $$ > '" + pidFile.string() + "'; exec sleep 100").c_str(), 1);
  files_.printWait = std::chrono::milliseconds(200);
  r.Type("SMITH");
  r.Keys({Fn(7)});
  r.Type("x");
  EXPECT_TRUE(r.Run());
  EXPECT_EQ(offlineNotices, 1);
  EXPECT_EQ(r.now().field, field::ClientName);
  EXPECT_EQ(r.Text(2, 55, 5), "SMITH");
  std::ifstream in(pidFile);
  pid_t pid = 0;
  in >> pid;
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGKILL);
}

// A printer that stops taking data part way through a job: within the
// bound the operator has the printer prompt, and X gives the form back with
// the client, whatever the destination that stalled.
class StalledPrinter : public RealPrinter {
 protected:
  void SetUp() override {
    RealPrinter::SetUp();
    files_.printWait = std::chrono::milliseconds(300);
    // A names report of 5,000 clients: far more than a pipe holds.
    std::string names;
    for (int i = 0; i < 5000; ++i)
      names +=
          "\"SMITH, JOHN              \",\"12 ELM ST                \",\"SPRINGFIELD, IL "
          "62701    \",\"(217) 555-0134\",\"123-45-6789\",31250,-412,\"02-14-1994\"\r\n";
    r.mem.files()["taxnames.dat"] = names;
  }
  // F8, 3 (or F7) with SMITH on the form, X at the prompt.
  void PrintAndGiveUp(bool namesReport) {
    r.Type("SMITH");
    if (namesReport)
      r.Keys({Fn(8), Key::Char('3')});
    else
      r.Keys({Fn(7)});
    r.Type("x");
    EXPECT_TRUE(r.Run());
    EXPECT_EQ(offlineNotices, 1);
    EXPECT_EQ(r.now().page, 0);
    EXPECT_EQ(r.now().field, field::ClientName);
    EXPECT_EQ(r.Text(2, 55, 5), "SMITH");
  }
};

TEST_F(StalledPrinter, CommandThatNeverReads) {
  const fs::path pidFile = dir_ / "pid";
  setenv("EST1040_PRINTER", ("|echo $$ > '" + pidFile.string() + "'; exec sleep 100").c_str(), 1);
  PrintAndGiveUp(true);
  std::ifstream in(pidFile);
  pid_t pid = 0;
  in >> pid;
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGKILL);
}

TEST_F(StalledPrinter, FifoWhoseReaderNeverReads) {
  const fs::path fifo = dir_ / "lp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  setenv("EST1040_PRINTER", fifo.c_str(), 1);
  PrintAndGiveUp(true);
  ::close(reader);
}

TEST_F(StalledPrinter, TerminalLineHeldByXoff) {
  HeldTerminalLine line;  // as a serial printer out of paper sends XOFF
  ASSERT_FALSE(line.path().empty());
  setenv("EST1040_PRINTER", line.path().c_str(), 1);
  PrintAndGiveUp(false);
}

}  // namespace
}  // namespace est::apptest
