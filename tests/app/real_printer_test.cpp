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

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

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

// A printer that takes the job slowly but never stops: a serial line at 10
// bytes a second (a FIFO its reader empties so), or a print command that
// drains 4 KiB a second. The keys are read all through the job: Esc brings
// the Continue/Exit prompt and X gives the form back; with C the job goes
// on until its own bound (shortened here) ends it as error 25. Keys typed
// meanwhile sound the tone and never reach the form.
enum class Slow { kSerialLine, kDrainingCommand };
struct SlowCase {
  Slow printer;
  bool giveUp;  // X at the prompt; else C, and the job's bound ends it
};

class SlowPrinter : public StalledPrinter, public ::testing::WithParamInterface<SlowCase> {
 protected:
  void SetUp() override {
    StalledPrinter::SetUp();
    files_.printJobBound = std::chrono::milliseconds(1500);
    // A pipe frees room a page at a time: the slow line takes nothing for
    // minutes at a stretch, which is not what is tried here.
    files_.printWait = std::chrono::seconds(20);
    r.mem.openPrinter = [this] {
      files_.SetWaitHook(r.mem.waitHook);
      return files_.OpenPrinter();
    };
    r.con.onPause = [this](int seconds) {
      const int page = r.screen().page();
      if (seconds == 10 && r.Text(1, 1, 17, page) == "Error Code :  25 ")
        errorScreen = r.Text(2, 1, 80, page) + r.Text(3, 1, 80, page);
    };
    r.onWait = [this] {
      if (r.Text(22, 10, 16, r.screen().page()) == " Continue  or   ") ++prompts;
    };
  }
  void TearDown() override {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    StalledPrinter::TearDown();
  }
  // The serial line: a pipe of the least size, emptied 10 bytes a second.
  void StartSerialLine() {
    const fs::path fifo = dir_ / "ttyS0";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ::fcntl(fd, F_SETPIPE_SZ, 4096);
    setenv("EST1040_PRINTER", fifo.c_str(), 1);
    reader_ = std::thread([this, fd] {
      char buf[10];
      while (!stop_) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) taken_ += static_cast<size_t>(n);
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
      ::close(fd);
    });
  }

  std::string errorScreen;
  int prompts = 0;
  std::atomic<bool> stop_ = false;
  std::atomic<size_t> taken_ = 0;
  std::thread reader_;
};

TEST_P(SlowPrinter, EscBringsThePromptAndTheJobNeverHoldsTheForm) {
  if (GetParam().printer == Slow::kSerialLine) {
    ASSERT_NO_FATAL_FAILURE(StartSerialLine());
  } else {
    setenv("EST1040_PRINTER", "|while [ \"$(head -c 4096 | wc -c)\" -gt 0 ]; do sleep 1; done", 1);
  }
  r.Type("SMITH");
  r.Keys({Fn(8), Key::Char('3')});
  // Typed while the report prints.
  r.Type("QZ");
  r.Keys({kEsc});
  r.Type(GetParam().giveUp ? "x" : "c");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(r.Run());
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(r.con.tones(), 2) << "Q and Z are refused";
  if (GetParam().giveUp) {
    EXPECT_EQ(errorScreen, "");
  } else {
    EXPECT_EQ(errorScreen.find("the print"), 0u) << errorScreen;
    EXPECT_NE(errorScreen.find("did not finish the job within 2 seconds"), std::string::npos)
        << errorScreen;
  }
  // Far from the whole report, and well within the time it would take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  if (GetParam().printer == Slow::kSerialLine) {
    EXPECT_LT(taken_, 1000u);
  }
  EXPECT_EQ(r.now().page, 0);
  EXPECT_EQ(r.now().field, field::ClientName);
  EXPECT_EQ(r.Text(2, 55, 7), "SMITH  ");
}

INSTANTIATE_TEST_SUITE_P(Printers, SlowPrinter,
                         ::testing::Values(SlowCase{Slow::kSerialLine, true},
                                           SlowCase{Slow::kSerialLine, false},
                                           SlowCase{Slow::kDrainingCommand, true},
                                           SlowCase{Slow::kDrainingCommand, false}),
                         [](const auto& test) {
                           return std::string(test.param.printer == Slow::kSerialLine
                                                  ? "SerialLine"
                                                  : "DrainingCommand") +
                                  (test.param.giveUp ? "Exit" : "ContinueUntilTheBound");
                         });

}  // namespace
}  // namespace est::apptest
