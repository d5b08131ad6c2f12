// An office sharing one folder, with real users the test makes: two
// preparers in the office's group who save, print, export and use the
// tools in turn and then at once, whatever the folder's mode and their
// umasks; and a colleague in the group who plants files and races links
// under the folder's names while a preparer works. Needs root (useradd,
// setpriv); skipped with the reason elsewhere.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "tmux_harness.h"

namespace est::term {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Output and exit status of a shell command.
std::pair<std::string, int> Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return {"", -1};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// How many rounds the colleague swaps his link under each name (six names,
// six swaps a round: 150,000 by default). EST_OFFICE_SWAP_ROUNDS sets it
// for a longer soak.
long SwapRounds() {
  const char* v = std::getenv("EST_OFFICE_SWAP_ROUNDS");
  return v != nullptr && std::atol(v) > 0 ? std::atol(v) : 25000;
}

class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "real users need root to make (useradd, setpriv)";
    if (Shell("command -v useradd groupadd userdel setpriv >/dev/null").second != 0)
      GTEST_SKIP() << "useradd, groupadd, userdel or setpriv is missing";
    // Unique names, so that parallel runs never share a user or a folder.
    std::random_device rd;
    const std::string suffix = std::to_string(::getpid() % 100000) + std::to_string(rd() % 1000);
    group_ = "estg" + suffix;
    ann_ = "esta" + suffix;
    bob_ = "estb" + suffix;
    carl_ = "estc" + suffix;
    ASSERT_EQ(Shell("groupadd " + group_).second, 0);
    for (const std::string& u : {ann_, bob_, carl_}) {
      ASSERT_EQ(Shell("useradd -M -U -G " + group_ + " -d /nonexistent -s /bin/sh " + u).second, 0);
      made_.push_back(u);
    }
    char tmpl[] = "/tmp/est-office-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    base_ = tmpl;
    ASSERT_EQ(::chmod(base_.c_str(), 0711), 0);
    // Ann's own files outside the folder: what no colleague may reach.
    home_ = base_ + "/home-ann";
    ASSERT_EQ(::mkdir(home_.c_str(), 0700), 0);
    std::ofstream(home_ + "/secret") << "ANN'S SECRET LINE\n";
    std::ofstream(home_ + "/.bashrc") << "# ann's shell\n";
    ::chmod((home_ + "/secret").c_str(), 0600);
    ::chmod((home_ + "/.bashrc").c_str(), 0644);
    ASSERT_EQ(Shell("chown -R " + ann_ + ": " + Quote(home_)).second, 0);
  }
  void TearDown() override {
    for (const std::string& u : made_) Shell("userdel " + u + " 2>/dev/null");
    if (!group_.empty()) Shell("groupdel " + group_ + " 2>/dev/null");
    if (!base_.empty()) fs::remove_all(base_);
  }

  // A folder of the office: the group's, mode `mode`, with the office's
  // custom.msg (the administrator's, root's).
  std::string Folder(const std::string& name, mode_t mode) {
    const std::string dir = base_ + "/" + name;
    EXPECT_EQ(::mkdir(dir.c_str(), 0700), 0);
    EXPECT_EQ(Shell("chgrp " + group_ + " " + Quote(dir)).second, 0);
    EXPECT_EQ(::chmod(dir.c_str(), mode), 0);
    std::ofstream(dir + "/custom.msg") << "Prepared by the office\r\nCall us\r\nThank you\r\n";
    return dir;
  }

  std::string As(const std::string& user, const std::string& umask) const {
    return "umask " + umask + " && HOME=" + Quote(base_ + "/home-" + user) +
           " setpriv --reuid=" + user + " --regid=" + user + " --init-groups -- ";
  }
  // A shell command run in `dir` as `user` with `umask`; its output and
  // standard error together.
  std::pair<std::string, int> ShellAs(const std::string& user, const std::string& umask,
                                      const std::string& dir, const std::string& command) const {
    return Shell("cd " + Quote(dir) + " && " + As(user, umask) + command + " 2>&1");
  }

  // The interactive program as `user` in `dir`: a client named `tag`
  // saved (F10), printed (F7) and exported (F8, 1), with no error shown.
  void SavePrintExport(const std::string& user, const std::string& umask, const std::string& dir,
                       const std::string& tag) {
    TmuxSession::Options o;
    o.prelude = "cd " + Quote(dir) + " || exit 1";
    o.launcher = As(user, umask);
    o.env["HOME"] = base_ + "/home-" + user;
    TmuxSession t(ProgramPath(), {}, o);
    ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
    ASSERT_TRUE(t.Type(tag));
    ASSERT_TRUE(t.Key("Enter"));
    ASSERT_TRUE(t.Key("F10"));
    ASSERT_TRUE(t.WaitFor([&] {
      return Slurp(dir + "/taxclients.csv").find(tag) != std::string::npos;
    })) << t.ScreenText();
    ASSERT_TRUE(t.Key("F7"));
    ASSERT_TRUE(t.WaitFor([&] {
      return Slurp(dir + "/printer.txt").find(tag) != std::string::npos;
    })) << t.ScreenText();
    ASSERT_TRUE(t.WaitSettled());
    ASSERT_TRUE(t.Key("F8"));
    ASSERT_TRUE(t.WaitForText("5 - Exit", 12, 25)) << t.ScreenText();
    ASSERT_TRUE(t.Key("1"));
    ASSERT_TRUE(t.WaitForText("What filename?", 5, 20)) << t.ScreenText();
    ASSERT_TRUE(t.Type("ex" + user.substr(0, 4)));
    ASSERT_TRUE(t.Key("Enter"));
    ASSERT_TRUE(t.WaitForText(tag, 2, 55)) << t.ScreenText();
    EXPECT_EQ(t.ScreenText().find("Error Code"), std::string::npos) << t.ScreenText();
    ExitThroughPrompt(t);
    EXPECT_EQ(t.StdErr(), "");
  }

  std::string group_, ann_, bob_, carl_, base_, home_;
  std::vector<std::string> made_;
};

// Two preparers take turns in one folder, for each folder mode and umask:
// each saves, prints (and exports, where the program runs on the terminal),
// and each tool shows both clients. Every file is the group's, readable and
// writable by it and by nobody else. Then both save at once: every save
// lands in both files, whole. The interactive program runs for two of the
// six setups; the others save and print through the helper, on the same
// Env and save code, which is quicker.
TEST_F(SharedFolder, TwoPreparersWorkInTurnAndAtOnceWhateverTheModeAndUmask) {
  EST_REQUIRE_TMUX();
  const std::string helper = EST1040_OFFICE_HELPER;
  for (const mode_t mode : {02770, 03770}) {
    for (const std::string umask : {"002", "022", "077"}) {
      const std::string name = (mode == 02770 ? "setgid-" : "sticky-") + umask;
      SCOPED_TRACE(name);
      const std::string dir = Folder(name, mode);
      const bool onTerminal =
          (mode == 02770 && umask == "002") || (mode == 03770 && umask == "077");
      std::vector<std::string> files = {"taxnames.dat", "taxclients.csv", "printer.txt"};
      for (const auto& [user, tag] :
           {std::pair{ann_, "ANN FIRST"}, std::pair{bob_, "BOB SECOND"}}) {
        if (onTerminal) {
          ASSERT_NO_FATAL_FAILURE(SavePrintExport(user, umask, dir, tag));
          files.push_back("ex" + user.substr(0, 4) + ".dat");
        } else {
          const auto [out, rc] =
              ShellAs(user, umask, dir, Quote(helper) + " work . 0 " + Quote(tag));
          EXPECT_EQ(out, "saves 1\n");
        }
      }
      for (const std::string& file : files) {
        struct stat st {};
        ASSERT_EQ(::stat((dir + "/" + file).c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0660u) << file;
        EXPECT_EQ(Shell("stat -c %G " + Quote(dir + "/" + file)).first, group_ + "\n") << file;
      }
      for (const std::string& user : {ann_, bob_}) {
        for (const char* tool : {"open --list", "names report", "print"}) {
          const auto [out, rc] = ShellAs(user, umask, dir, ProgramPath() + " " + tool);
          EXPECT_EQ(rc, 0) << user << " " << tool << ": " << out;
          EXPECT_NE(out.find("ANN FIRST"), std::string::npos) << tool << ": " << out;
          EXPECT_NE(out.find("BOB SECOND"), std::string::npos) << tool << ": " << out;
        }
      }
    }
  }
  // Both at once, for a few seconds, in the sticky folder with the tightest
  // umask.
  const std::string dir = Folder("at-once", 03770);
  const std::string both = "(" + As(ann_, "077") + Quote(helper) + " work . 3 ANN > ann.out & " +
                           As(bob_, "077") + Quote(helper) + " work . 3 BOB > bob.out; wait)";
  ASSERT_EQ(Shell("cd " + Quote(dir) + " && " + both).second, 0);
  long saves = 0;
  for (const char* out : {"ann.out", "bob.out"}) {
    const std::string text = Slurp(dir + "/" + out);
    EXPECT_EQ(text.find("refused"), std::string::npos) << text;
    saves += std::atol(text.substr(text.find("saves ") + 6).c_str());
  }
  const std::string names = Slurp(dir + "/taxnames.dat");
  const std::string clients = Slurp(dir + "/taxclients.csv");
  EXPECT_GT(saves, 2);
  EXPECT_EQ(Lines(names), saves);
  EXPECT_EQ(Lines(clients), saves + 1);  // and the header
  std::istringstream lines(names);
  for (std::string line; std::getline(lines, line);)
    ASSERT_TRUE(line.starts_with("\"") && line.ends_with("\"\r")) << "torn: " << line;
}

// A colleague in the group plants files before the preparer's first save:
// his open clients file, a FIFO as the printer, his settings file and his
// link as custom.msg. Each is refused by name (or passed over, the
// settings), no new empty names file is left, and her files are untouched.
// Then he races his links under the folder's names against her saves, print
// jobs and reads: nothing outside the folder changes, her secret reaches no
// printout, and every refusal names him or the change it saw.
TEST_F(SharedFolder, AColleaguesPlantsAndSwapsAreRefusedByName) {
  const std::string helper = EST1040_OFFICE_HELPER;
  const auto before = fs::last_write_time(home_ + "/.bashrc");
  for (const mode_t mode : {02770, 03770}) {
    const std::string dir = Folder(mode == 02770 ? "plants-setgid" : "plants-sticky", mode);
    fs::remove(dir + "/custom.msg");
    const std::string plant =
        "umask 000 && printf 'x' > taxclients.csv && chmod 666 taxclients.csv"
        " && mkfifo -m 666 printer.txt && printf 'support=1-900-555-0199\\n'"
        " > est1040.conf && ln -s " +
        Quote(home_ + "/secret") + " custom.msg";
    ASSERT_EQ(ShellAs(carl_, "002", dir, "sh -c " + Quote(plant)).second, 0);
    const auto [setting, src] = ShellAs(ann_, "002", dir, Quote(helper) + " setting .");
    EXPECT_EQ(setting, "est1040: est1040.conf is ignored: it belongs to " + carl_ +
                           ", in a folder others may write (settings are taken only from your "
                           "own files or root's)\nbuilt-in\n");
    const auto [work, wrc] = ShellAs(ann_, "002", dir, Quote(helper) + " work . 0 ANN");
    EXPECT_NE(work.find("taxclients.csv belongs to " + carl_ +
                        " and may be read by users outside the group"),
              std::string::npos)
        << work;
    EXPECT_NE(work.find("custom.msg is a link of " + carl_ + "; it is not followed"),
              std::string::npos)
        << work;
    EXPECT_FALSE(fs::exists(dir + "/taxnames.dat")) << "a refused save made a names file";
    const auto [print, prc] =
        ShellAs(ann_, "002", dir, ProgramPath() + " print --message custom.msg");
    EXPECT_EQ(prc, 2);
    EXPECT_NE(print.find("custom.msg is a link of " + carl_), std::string::npos) << print;
    EXPECT_EQ(print.find("SECRET"), std::string::npos) << print;
    // Her own custom.msg instead of his link; his FIFO still the printer.
    fs::remove(dir + "/custom.msg");
    fs::remove(dir + "/taxclients.csv");
    ASSERT_EQ(ShellAs(ann_, "002", dir,
                      "sh -c " + Quote("printf 'Ann\\r\\nCall\\r\\nThanks\\r\\n' > custom.msg"))
                  .second,
              0);
    const auto [fifo, frc] = ShellAs(ann_, "002", dir, Quote(helper) + " work . 0 ANN");
    EXPECT_NE(fifo.find("the printer printer.txt is a FIFO of " + carl_ + " in a shared folder"),
              std::string::npos)
        << fifo;
    fs::remove(dir + "/printer.txt");
  }
  // The race, in the folder where he may rename her files (no sticky bit).
  const std::string dir = Folder("race", 02770);
  fs::remove(dir + "/custom.msg");
  ASSERT_EQ(ShellAs(ann_, "002", dir,
                    "sh -c " + Quote("printf 'Ann\\r\\nCall\\r\\nThanks\\r\\n' > custom.msg"))
                .second,
            0);
  // Her printer file is her own link to a file in her home, as the README
  // allows: followed when it is hers, never when his is swapped in.
  ASSERT_EQ(
      ShellAs(ann_, "002", dir, "ln -s " + Quote(home_ + "/jobs.txt") + " printer.txt").second, 0);
  const std::string rounds = std::to_string(SwapRounds());
  const std::string race =
      "(" + As(carl_, "002") + Quote(helper) + " swap . " + rounds + " " +
      Quote(home_ + "/.bashrc") +
      " taxnames.dat taxclients.csv taxclients.csv.pending printer.txt exann.dat"
      " > carl1.out & " +
      As(carl_, "002") + Quote(helper) + " swap . " + rounds + " " + Quote(home_ + "/secret") +
      " custom.msg > carl2.out & " + As(ann_, "002") + Quote(helper) + " work . 2 ANN " +
      Quote("ann's shell") + " > ann.out; wait)";
  ASSERT_EQ(Shell("cd " + Quote(dir) + " && " + race).second, 0);
  EXPECT_EQ(Slurp(home_ + "/.bashrc"), "# ann's shell\n");
  EXPECT_EQ(fs::last_write_time(home_ + "/.bashrc"), before);
  EXPECT_EQ(Slurp(home_ + "/secret"), "ANN'S SECRET LINE\n");
  const std::string jobs = Slurp(home_ + "/jobs.txt");
  EXPECT_EQ(jobs.find("SECRET"), std::string::npos);
  EXPECT_EQ(jobs.substr(0, 9), "ANN Ann\r\n") << jobs;
  const std::string work = Slurp(dir + "/ann.out");
  // Every save she was told was done is in both files.
  const long saves = std::atol(work.substr(work.find("saves ") + 6).c_str());
  EXPECT_EQ(Lines(Slurp(dir + "/taxnames.dat")), saves);
  EXPECT_EQ(Lines(Slurp(dir + "/taxclients.csv")), saves + 1);
  std::istringstream lines(work);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.starts_with("read ")) << "a file of hers outside the folder was read";
    if (!line.starts_with("refused ")) continue;
    const bool named = line.find(carl_) != std::string::npos ||
                       line.find("keeps changing") != std::string::npos ||
                       line.find("keeps being replaced") != std::string::npos ||
                       line.find("was moved or replaced") != std::string::npos ||
                       // a read before her first save made the file
                       line.ends_with(".dat not found") || line.ends_with(".csv not found");
    EXPECT_TRUE(named) << line;
  }
  std::cout << Slurp(dir + "/carl1.out") << Slurp(dir + "/carl2.out") << work;
}

// Her own links in the folder (or in a folder of hers) lead to names of the
// office's folder, where he plants his link, FIFO or open file: what her
// link leads to is judged by the rules of the folder it lies in, so nothing
// of hers outside the folder is written and each refusal names him.
TEST_F(SharedFolder, WhereHerOwnLinkLeadsAColleaguesPlantIsRefused) {
  const std::string helper = EST1040_OFFICE_HELPER;
  const std::string bashrc = Quote(home_ + "/.bashrc");
  const struct {
    const char* what;
    std::string plant;  // run by him in the folder, at the names her links lead to
    std::string told;
  } cases[] = {
      {"his links", "ln -s " + bashrc + " real.dat && ln -s " + bashrc + " jobs.txt",
       "is a link of " + carl_},
      {"his FIFO, his open file", "mkfifo -m 666 jobs.txt && touch real.dat && chmod 666 real.dat",
       "belongs to " + carl_ + " and may be read by users outside the group"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = Folder("linked" + std::to_string(++n), 02770);
    ASSERT_EQ(ShellAs(ann_, "002", dir,
                      "sh -c 'ln -s real.dat taxnames.dat && ln -s jobs.txt printer.txt'")
                  .second,
              0);
    ASSERT_EQ(ShellAs(carl_, "002", dir, "sh -c " + Quote(c.plant)).second, 0);
    const auto [work, rc] = ShellAs(ann_, "002", dir, Quote(helper) + " work . 0 ANN");
    EXPECT_NE(work.find("taxnames.dat -> real.dat " + c.told), std::string::npos) << work;
    EXPECT_NE(work.find(carl_), work.rfind(carl_)) << "both refusals name him: " << work;
    EXPECT_EQ(Slurp(home_ + "/.bashrc"), "# ann's shell\n");
  }
  // Her links in a folder of her own, leading into the office's folder to
  // his links there: judged there all the same.
  const std::string own = home_ + "/work";
  const std::string office = base_ + "/linked1/";
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(Shell("chown " + ann_ + ": " + Quote(own)).second, 0);
  const auto [mine, mrc] =
      ShellAs(ann_, "002", own,
              "sh -c " + Quote("ln -s " + office + "real.dat taxnames.dat && ln -s " + office +
                               "jobs.txt printer.txt && cp " + office + "custom.msg . && " +
                               helper + " work . 0 ANN"));
  EXPECT_NE(mine.find("taxnames.dat -> " + office + "real.dat is a link of " + carl_),
            std::string::npos)
      << mine;
  EXPECT_EQ(Slurp(home_ + "/.bashrc"), "# ann's shell\n");
  // His link to her home as a folder of the office's: no name is reached
  // through it.
  ASSERT_EQ(ShellAs(carl_, "002", office, "ln -s " + Quote(home_) + " sub").second, 0);
  const auto [read, rrc] =
      ShellAs(ann_, "002", office, ProgramPath() + " names report -f sub/secret");
  EXPECT_NE(rrc, 0);
  EXPECT_NE(read.find("sub/secret leads through sub, a link of " + carl_), std::string::npos)
      << read;
  EXPECT_EQ(read.find("SECRET"), std::string::npos) << read;
  // The FIFO under the printer's link is refused as such.
  const auto [work, rc] = ShellAs(ann_, "002", base_ + "/linked2", Quote(helper) + " work . 0 ANN");
  EXPECT_NE(work.find("printer.txt -> jobs.txt is a FIFO of " + carl_), std::string::npos) << work;
}

// A note of a save that he may write, beside her files that he may not (an
// older version's, mode 0600), is not acted on: it cannot have her next
// save cut her files back, nor fill them with his bytes; nor is her save
// noted in it.
TEST_F(SharedFolder, AColleaguesNoteChangesNoFileHeMayNotWrite) {
  const std::string helper = EST1040_OFFICE_HELPER;
  const std::string dir = Folder("noted", 02770);
  ASSERT_EQ(ShellAs(ann_, "077", dir, Quote(helper) + " work . 0 ANN").first, "saves 1\n");
  ASSERT_EQ(Shell("chmod 600 " + Quote(dir) + "/tax*.*[tv]").second, 0);
  const std::string names = Slurp(dir + "/taxnames.dat");
  const std::string clients = Slurp(dir + "/taxclients.csv");
  // "Taken back": a note whose save wrote every byte of both files.
  const std::string note = "est1040 save 0 " + std::to_string(names.size()) + " 0 " +
                           std::to_string(clients.size() + 1) + "\n" +
                           std::string(names.size(), 'x') + std::string(clients.size() + 1, 'y');
  std::ofstream(dir + "/planted") << note;
  ASSERT_EQ(ShellAs(carl_, "002", dir, "sh -c 'cat planted > taxclients.csv.pending'").second, 0);
  const auto [work, rc] = ShellAs(ann_, "077", dir, Quote(helper) + " work . 0 BEA");
  EXPECT_NE(work.find("taxclients.csv.pending was passed over"), std::string::npos) << work;
  EXPECT_TRUE(Slurp(dir + "/taxnames.dat").starts_with(names));
  EXPECT_TRUE(Slurp(dir + "/taxclients.csv").starts_with(clients));
  EXPECT_NE(Slurp(dir + "/taxnames.dat").find("BEA"), std::string::npos);
  // Nor does her record reach his note, which he may read.
  EXPECT_EQ(Slurp(dir + "/taxclients.csv.pending").find("BEA"), std::string::npos);
}

// A file a colleague cannot use (made by an older version, mode 0600) is
// named with its owner and what to do, in the tools and at a save, and the
// save leaves the files as they were.
TEST_F(SharedFolder, AFileAColleagueCannotUseNamesItsOwnerAndWhatToDo) {
  const std::string helper = EST1040_OFFICE_HELPER;
  const std::string dir = Folder("older", 02770);
  ASSERT_EQ(ShellAs(ann_, "077", dir, Quote(helper) + " work . 0 ANN").first, "saves 1\n");
  ASSERT_EQ(Shell("chmod 600 " + Quote(dir) + "/tax*").second, 0);
  const auto [list, lrc] = ShellAs(bob_, "002", dir, ProgramPath() + " open --list");
  EXPECT_EQ(lrc, 2);
  EXPECT_EQ(list, "est1040: taxclients.csv belongs to " + ann_ +
                      " and is not readable by the group: ask " + ann_ +
                      " or the office's administrator to `chmod g+r` it\n");
  const auto [save, src] = ShellAs(bob_, "002", dir, Quote(helper) + " work . 0 BOB");
  EXPECT_NE(
      save.find("70 taxnames.dat belongs to " + ann_ + " and is not writable by the group: ask " +
                ann_ + " or the office's administrator to `chmod g+rw` it"),
      std::string::npos)
      << save;
  EXPECT_EQ(Lines(Slurp(dir + "/taxnames.dat")), 1);
  // F7 on the terminal: the same named refusal on the error screen, never
  // the printer off line.
  EST_REQUIRE_TMUX();
  ASSERT_EQ(::chmod((dir + "/printer.txt").c_str(), 0600), 0);
  // And a colleague's settings file there: passed over (his number is not
  // shown), told once on standard error.
  ASSERT_EQ(
      ShellAs(carl_, "002", dir, "sh -c " + Quote("echo support=1-900-555-0199 > est1040.conf"))
          .second,
      0);
  TmuxSession::Options o;
  o.prelude = "cd " + Quote(dir) + " || exit 1";
  o.launcher = As(bob_, "002");
  TmuxSession t(ProgramPath(), {}, o);
  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Type("BOB"));
  ASSERT_TRUE(t.Key("F7"));
  ASSERT_TRUE(t.WaitForText("Error Code :  70 ", 1, 1)) << t.ScreenText();
  EXPECT_EQ(t.Row(2).substr(0, 80),
            ("the printer printer.txt belongs to " + ann_ +
             " and is not writable by the group: ask " + ann_ + " or the office's")
                .substr(0, 80))
      << t.ScreenText();
  EXPECT_EQ(t.Row(1).find("1-900"), std::string::npos) << t.ScreenText();
  ASSERT_TRUE(t.Key("Enter"));
  ASSERT_TRUE(t.WaitForText("BOB", 2, 55)) << t.ScreenText();
  ExitThroughPrompt(t);
  EXPECT_EQ(t.StdErr(), "est1040: est1040.conf is ignored: it belongs to " + carl_ +
                            ", in a folder others may write (settings are taken only from your "
                            "own files or root's)\n");
}

}  // namespace
}  // namespace est::term
