#include "platform/posix/posix_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "file_size_limit.h"
#include "held_terminal_line.h"
#include "names/record_append.h"
#include "platform/fault_env.h"
#include "platform/memory_lines.h"
#include "platform/runtime_error.h"

namespace est {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Runs `fn` and gives the error number it threw, or 0.
template <class F>
int ErrorOf(F&& fn) {
  try {
    fn();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

void PrintJob(PosixEnv& files, std::initializer_list<std::string_view> lines) {
  auto job = files.OpenPrinter();
  for (auto l : lines) job->Write(l);
  job->Close();
}

class PosixEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/est-osfiles-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    const char* p = std::getenv("EST1040_PRINTER");
    if (p) savedPrinter_ = p;
    hadPrinter_ = p != nullptr;
    ::unsetenv("EST1040_PRINTER");
  }
  void TearDown() override {
    if (hadPrinter_)
      ::setenv("EST1040_PRINTER", savedPrinter_.c_str(), 1);
    else
      ::unsetenv("EST1040_PRINTER");
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::vector<std::string> ReadAll(const std::string& path) {
    auto src = files_.OpenRead(path);
    std::vector<std::string> lines;
    std::string line;
    while (src->ReadLine(line)) lines.push_back(line);
    EXPECT_TRUE(src->AtEnd());
    return lines;
  }

  std::string dir_;
  std::string savedPrinter_;
  bool hadPrinter_ = false;
  PosixEnv files_;
};

TEST(ErrorNumberOf, MapsTheFileErrors) {
  struct Case {
    int err, number;
  } cases[] = {{ENOENT, 53},  {EACCES, 70}, {EPERM, 70},        {EROFS, 70},
               {ENOSPC, 61},  {EIO, 57},    {ENAMETOOLONG, 64}, {EINVAL, 64},
               {ENOTDIR, 76}, {EISDIR, 75}, {EFBIG, 61}};
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberOf(c.err), c.number) << "errno " << c.err;
}

// The line under the error number says plainly what failed; a read-only
// file system is told apart from a file the user may not write.
TEST(DescribeError, SaysWhatFailed) {
  EXPECT_EQ(DescribeError("taxnames.dat", "cannot be opened", EROFS),
            "taxnames.dat cannot be opened: read-only file system");
  EXPECT_EQ(DescribeError("taxnames.dat", "cannot be opened", EACCES),
            "taxnames.dat cannot be opened: permission denied");
  EXPECT_EQ(DescribeError("x.dat", "cannot be written", EFBIG),
            "x.dat cannot be written: disk full");
  EXPECT_EQ(DescribeError("custom.msg", "cannot be opened", ENOENT), "custom.msg not found");
}

TEST_F(PosixEnvTest, ReadsLinesDroppingCrAndKeepingAnUnendedLastLine) {
  Spit(Path("in.txt"), "one\r\ntwo\n\nthree\rx\nlast");
  EXPECT_EQ(ReadAll(Path("in.txt")),
            (std::vector<std::string>{"one", "two", "", "three\rx", "last"}));
  Spit(Path("empty.txt"), "");
  EXPECT_TRUE(ReadAll(Path("empty.txt")).empty());
}

// A file that shrinks while it is read (another program, a share that goes
// away) ends sooner: no signal, no error.
TEST_F(PosixEnvTest, FileThatShrinksWhileItIsReadEndsSooner) {
  std::string bytes;
  for (int i = 0; i < 40000; ++i) bytes += "\"line " + std::to_string(i) + "\",1,2\r\n";
  Spit(Path("in.txt"), bytes);
  auto src = files_.OpenRead(Path("in.txt"));
  std::string line;
  ASSERT_TRUE(src->ReadLine(line));
  EXPECT_EQ(line, "\"line 0\",1,2");
  ASSERT_EQ(::truncate(Path("in.txt").c_str(), 1000), 0);
  size_t lines = 1;
  while (src->ReadLine(line)) ++lines;
  EXPECT_TRUE(src->AtEnd());
  EXPECT_LT(lines, 40000u);  // what was read before the cut, and no more
}

// A file can be read at any offset, from where Read has got to on; a pipe
// cannot.
TEST_F(PosixEnvTest, FilesCanBeReadAtAnOffsetPipesCannot) {
  Spit(Path("in.csv"), "0123456789");
  int err = 0;
  std::unique_ptr<InputStream> in = files_.OpenInput(Path("in.csv"), err);
  ASSERT_TRUE(in) << err;
  char buf[16];
  ASSERT_EQ(in->Read(buf, 4, err), 4u);
  uint64_t at = 0;
  ASSERT_TRUE(in->Positioned(at));
  EXPECT_EQ(at, 4u);
  ASSERT_EQ(in->ReadAt(buf, 16, 7, err), 3u);
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_EQ(in->ReadAt(buf, 16, 10, err), 0u);
  EXPECT_EQ(err, 0);
  ASSERT_EQ(in->Read(buf, 16, err), 6u);  // Read goes on where it was
  EXPECT_EQ(std::string(buf, 6), "456789");

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  const int saved = ::dup(0);
  ASSERT_EQ(::dup2(fds[0], 0), 0);
  std::unique_ptr<InputStream> pipe = files_.OpenInput("-", err);
  EXPECT_FALSE(pipe->Positioned(at));
  pipe.reset();
  ::dup2(saved, 0);
  ::close(saved);
  ::close(fds[0]);
  ::close(fds[1]);
}

// A names file of one line far longer than any record (128 MB of zero
// bytes, a sparse file) and a record after it: the record is read, the long line
// passed over, and memory stays that of the reader's buffer.
TEST_F(PosixEnvTest, LineFarOverTheBoundIsPassedOverInBoundedMemory) {
  const std::string record = "\"A\",\"B\",\"C\",\"D\",\"E\",1,2,\"01-02-1994\"\r\n";
  const std::string bytes = "\n" + record;
  {
    const int fd = ::open(Path("taxnames.dat").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const off_t gap = off_t{1} << 27;
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), gap), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  struct rusage before {};
  ::getrusage(RUSAGE_SELF, &before);
  auto src = files_.OpenRead(Path("taxnames.dat"));
  std::vector<std::pair<size_t, bool>> lines;
  std::string line;
  bool cut;
  while (src->ReadLine(line, cut)) lines.emplace_back(line.size(), cut);
  struct rusage after {};
  ::getrusage(RUSAGE_SELF, &after);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::make_pair(LineSource::kMaxLine, true));
  EXPECT_EQ(line + "\r\n", record);
  EXPECT_FALSE(lines[1].second);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kilobytes";
}

TEST_F(PosixEnvTest, OpenFailuresCarryTheirNumbers) {
  EXPECT_EQ(ErrorOf([&] { files_.OpenRead(Path("absent.msg")); }), 53);
  EXPECT_EQ(ErrorOf([&] { files_.OpenRead(dir_); }), 75);
  EXPECT_EQ(ErrorOf([&] { files_.OpenWrite(Path("no/such/dir.dat")); }), 53);
  Spit(Path("plain"), "x");
  EXPECT_EQ(ErrorOf([&] { files_.OpenWrite(Path("plain/sub.dat")); }), 76);
  try {
    files_.OpenRead(Path("custom.msg"));
    FAIL();
  } catch (const RuntimeError& e) {
    EXPECT_NE(e.detail().find("custom.msg not found"), std::string::npos) << e.detail();
  }
}

// Opening a FIFO would wait for a second program, a device would be acted
// on: the names file, the message file and an export are regular files or
// refused at once, with what is wrong.
TEST_F(PosixEnvTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(Path("dir").c_str(), 0700), 0);
  for (const std::string& name : {Path("fifo"), Path("dir"), std::string("/dev/null")}) {
    const std::function<void()> opens[] = {
        [&] { files_.OpenRead(name); },
        [&] { files_.OpenWrite(name); },
        [&] { AppendRecord(files_, name, "rec\r\n"); },
    };
    for (const auto& open : opens) {
      try {
        open();
        ADD_FAILURE() << name << " was opened";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 75) << name;
        EXPECT_EQ(e.detail(), name + " is not a regular file");
      }
    }
  }
}

TEST_F(PosixEnvTest, WrittenFilesAreNewlyOwnerOnlyAndEmptiedWhenTheyExist) {
  {
    auto out = files_.OpenWrite(Path("export.dat"));
    out->Write("abc\r\n");
    out->Close();
  }
  EXPECT_EQ(ModeOf(Path("export.dat")), 0600u);
  EXPECT_EQ(Slurp(Path("export.dat")), "abc\r\n");

  Spit(Path("old.dat"), "a much longer old content");
  ::chmod(Path("old.dat").c_str(), 0666);
  auto out = files_.OpenWrite(Path("old.dat"));
  out->Write("new");
  out->Close();
  out->Close();  // closing twice is harmless
  EXPECT_EQ(Slurp(Path("old.dat")), "new");
  // The export is a new file, whatever mode the former one had.
  EXPECT_EQ(ModeOf(Path("old.dat")), 0600u);
}

// A save to a read-only file system: permission denied (70), said plainly.
TEST_F(PosixEnvTest, SaveOnAReadOnlyFileSystemSaysSo) {
  const std::string ro = Path("ro");
  ASSERT_EQ(::mkdir(ro.c_str(), 0700), 0);
  if (std::system(("mount -t tmpfs -o ro,size=64k tmpfs '" + ro + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "a read-only file system needs mount (root)";
  try {
    AppendRecord(files_, ro + "/taxnames.dat", "rec\r\n");
    ADD_FAILURE() << "saved on a read-only file system";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 70);
    EXPECT_EQ(e.detail(), ro + "/taxnames.dat cannot be opened: read-only file system");
  }
  EXPECT_EQ(std::system(("umount '" + ro + "'").c_str()), 0);
}

TEST_F(PosixEnvTest, AppendRecordCreatesOwnerOnlyAndAppends) {
  AppendRecord(files_, Path("taxnames.dat"), "first\r\n");
  AppendRecord(files_, Path("taxnames.dat"), "second\r\n");
  EXPECT_EQ(Slurp(Path("taxnames.dat")), "first\r\nsecond\r\n");
  EXPECT_EQ(ModeOf(Path("taxnames.dat")), 0600u);
  EXPECT_EQ(ErrorOf([&] { AppendRecord(files_, Path("gone/taxnames.dat"), "x"); }), 53);
}

// The file reader and the in-memory reader cut the same bytes into the same
// lines: CR LF, LF alone, a CR inside a line, a last line without its end
// and one ended by a lone CR.
TEST_F(PosixEnvTest, FileAndMemoryReadersGiveTheSameLines) {
  const std::string inputs[] = {
      "",
      "\n",
      "\r",
      "\r\n",
      "a",
      "a\r",
      "a\r\n",
      "a\n\r",
      "a\r\r",
      "a\rb",
      "a\r\rb\n",
      "one\r\ntwo\r",
      "\n\n\r\n",
      "x\r\n\r",
      "\"A\",1,\"D\"\r",
      "tail\n\r",
      std::string(5, '\r'),
      "a\n\nb\n\n",
  };
  std::vector<std::string> all(std::begin(inputs), std::end(inputs));
  // Lines at and over the bound, and line ends at and across the ends of
  // the reader's buffer.
  const size_t max = LineSource::kMaxLine, block = LineSource::kBlock;
  for (size_t n : {max - 1, max, max + 1, max + 2, 3 * max})
    for (const char* end : {"", "\r", "\n", "\r\n", "\r\nnext\r\n"})
      all.push_back(std::string(n, 'x') + end);
  for (size_t n : {block - 2, block - 1, block, block + 1}) {
    std::string lines;
    while (lines.size() + 200 < n) lines += std::string(150, 'a') + "\r\n";
    lines += std::string(n - lines.size() - 1, 'b') + "\r\nlast\r";
    all.push_back(lines);
  }
  for (const std::string& in : all) {
    Spit(Path("in.txt"), in);
    std::vector<std::string> fromMemory;
    MemoryLines memory(in);
    std::string line;
    while (memory.ReadLine(line)) fromMemory.push_back(line);
    EXPECT_TRUE(memory.AtEnd());
    EXPECT_EQ(ReadAll(Path("in.txt")), fromMemory) << testing::PrintToString(in.substr(0, 40));
  }
  Spit(Path("in.txt"), "first\r\nlast\r");
  EXPECT_EQ(ReadAll(Path("in.txt")), (std::vector<std::string>{"first", "last"}));
}

// A save on a file whose last line was left without its end (a copy ended
// between a short write and its cut-back) starts a line of its own.
TEST_F(PosixEnvTest, AppendRecordCompletesALastLineLeftWithoutItsEnd) {
  const struct {
    std::string before, after;
  } cases[] = {
      {"", "rec\r\n"},
      {"old\r\n", "old\r\nrec\r\n"},
      {"old\n", "old\nrec\r\n"},
      {"old\r\n\"frag", "old\r\n\"frag\r\nrec\r\n"},
      {"old\r", "old\r\nrec\r\n"},
  };
  for (const auto& c : cases) {
    Spit(Path("taxnames.dat"), c.before);
    AppendRecord(files_, Path("taxnames.dat"), "rec\r\n");
    EXPECT_EQ(Slurp(Path("taxnames.dat")), c.after) << testing::PrintToString(c.before);
  }
}

TEST_F(PosixEnvTest, AppendRecordThatDoesNotFitLeavesTheFileAsItWas) {
  const std::string before = "\"A\",\"B\",1,2,\"01-02-1994\"\r\n";
  Spit(Path("taxnames.dat"), before);
  for (rlim_t limit :
       {static_cast<rlim_t>(before.size() + 10), static_cast<rlim_t>(before.size())}) {
    int number;
    {
      FileSizeLimit lim(limit);
      number = ErrorOf(
          [&] { AppendRecord(files_, Path("taxnames.dat"), std::string(40, 'r') + "\r\n"); });
    }
    EXPECT_EQ(number, 61) << "limit " << limit;
    EXPECT_EQ(Slurp(Path("taxnames.dat")), before) << "limit " << limit;
  }
}

// Two copies save at once and the first one's append does not fit: its
// cut-back takes away only what it wrote, never the record the other copy
// appended while the first one waited.
TEST_F(PosixEnvTest, FailedAppendNeverCutsAwayAnotherCopysRecord) {
  const std::string before = "\"A\",\"B\",1,2,\"01-02-1994\"\r\n";
  const std::string theirs = "\"THEIRS\",3,4\r\n";
  Spit(Path("taxnames.dat"), before);
  // The other copy is part way through its save: it holds the lock.
  const int other = ::open(Path("taxnames.dat").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  int number = 0;
  std::atomic<bool> returned{false};
  {
    FileSizeLimit lim(before.size() + theirs.size() + 10);  // room for theirs, not for ours
    std::thread ours([&] {
      number = ErrorOf(
          [&] { AppendRecord(files_, Path("taxnames.dat"), std::string(40, 'r') + "\r\n"); });
      returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(returned) << "the save did not wait for the other copy";
    ASSERT_EQ(::write(other, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
    ::close(other);  // the other copy is done
    ours.join();
  }
  EXPECT_EQ(number, 61);
  EXPECT_EQ(Slurp(Path("taxnames.dat")), before + theirs);
}

TEST_F(PosixEnvTest, SaveThatCannotHaveTheLockIsRefusedWithItsNumber) {
  Spit(Path("taxnames.dat"), "old\r\n");
  const int other = ::open(Path("taxnames.dat").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  files_.lockWait = std::chrono::milliseconds(100);
  try {
    AppendRecord(files_, Path("taxnames.dat"), "rec\r\n");
    ADD_FAILURE() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 70);
    EXPECT_NE(e.detail().find("locked by another program"), std::string::npos) << e.detail();
  }
  ::close(other);
  EXPECT_EQ(Slurp(Path("taxnames.dat")), "old\r\n");
}

TEST_F(PosixEnvTest, WriteThatDoesNotFitIsReportedAtClose) {
  auto out = files_.OpenWrite(Path("export.dat"));
  FileSizeLimit lim(8);
  out->Write("more than eight bytes");
  EXPECT_EQ(ErrorOf([&] { out->Close(); }), 61);
}

// The file under an export's name is always a whole export: the former one
// while the new one is written and when it fails (a full disk at close, or
// an export given up part way), the new one once it is closed. No temporary
// file is left behind either way.
TEST_F(PosixEnvTest, ExportThatFailsLeavesTheFormerExportWhole) {
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  Spit(Path("out.dat"), "OLD EXPORT\r\n");
  {
    auto out = files_.OpenWrite(Path("out.dat"));
    out->Write(std::string(100000, 'n'));
    out->Write(std::string(1000, 'n'));                   // held until Close
    EXPECT_EQ(Slurp(Path("out.dat")), "OLD EXPORT\r\n");  // not yet in place
    FileSizeLimit lim(100500);
    EXPECT_EQ(ErrorOf([&] { out->Close(); }), 61);
  }
  EXPECT_EQ(Slurp(Path("out.dat")), "OLD EXPORT\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.dat"});
  {
    auto out = files_.OpenWrite(Path("out.dat"));
    out->Write("half of it");  // and then the export is given up
  }
  EXPECT_EQ(Slurp(Path("out.dat")), "OLD EXPORT\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.dat"});

  // A link under the name is replaced by the export, never followed: the
  // file it leads to (the names file, another user's) keeps what it held.
  ASSERT_EQ(::symlink("out.dat", Path("link.dat").c_str()), 0);
  auto out = files_.OpenWrite(Path("link.dat"));
  out->Write("NEW\r\n");
  out->Close();
  EXPECT_EQ(Slurp(Path("out.dat")), "OLD EXPORT\r\n");
  EXPECT_EQ(Slurp(Path("link.dat")), "NEW\r\n");
  struct stat st {};
  ASSERT_EQ(::lstat(Path("link.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(entries(), (std::vector<std::string>{"link.dat", "out.dat"}));
}

// Temporary files that a killed export left behind go at the next export;
// a live export's (locked), another program's and another user's stay.
TEST_F(PosixEnvTest, NextExportRemovesStaleTemporaryFilesOfItsOwn) {
  Spit(Path(".est1040-old.dat.a1B2c3"), "left by a killed export");
  Spit(Path(".est1040-live.dat.x9Y8z7"), "being written");
  Spit(Path(".notes.dat.backup"), "the user's own");
  const int live = ::open(Path(".est1040-live.dat.x9Y8z7").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    Spit(Path(".est1040-other.dat.q1w2e3"), "another user's");
    ASSERT_EQ(::chown(Path(".est1040-other.dat.q1w2e3").c_str(), 65534, 65534), 0);
  }
  auto out = files_.OpenWrite(Path("new.dat"));
  out->Write("x\r\n");
  out->Close();
  ::close(live);
  EXPECT_FALSE(std::filesystem::exists(Path(".est1040-old.dat.a1B2c3")));
  EXPECT_TRUE(std::filesystem::exists(Path(".est1040-live.dat.x9Y8z7")));
  EXPECT_TRUE(std::filesystem::exists(Path(".notes.dat.backup")));
  if (root) {
    EXPECT_TRUE(std::filesystem::exists(Path(".est1040-other.dat.q1w2e3")));
  }
  EXPECT_EQ(Slurp(Path("new.dat")), "x\r\n");
}

// The files the program writes in place (the names file, the clients file,
// the printer file) are reached through the user's own link, and through no
// other user's: such a link could lead a save into any file of the
// operator's. Another user's link needs a second user: root makes one.
TEST_F(PosixEnvTest, FilesWrittenInPlaceFollowOnlyTheUsersOwnLinks) {
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  // Each writes one record to "printer.txt".
  const std::pair<const char*, std::function<void()>> writers[] = {
      {"names file", [&] { AppendRecord(files_, "printer.txt", "rec\r\n"); }},
      {"default printer",
       [&] {
         ::unsetenv("EST1040_PRINTER");
         PrintJob(files_, {"rec\r\n"});
       }},
      {"printer path",
       [&] {
         ::setenv("EST1040_PRINTER", "printer.txt", 1);
         PrintJob(files_, {"rec\r\n"});
       }},
  };
  const bool root = ::geteuid() == 0;
  for (const auto& [what, write] : writers) {
    SCOPED_TRACE(what);
    Spit("target", "kept\r\n");
    ASSERT_EQ(::symlink("target", "printer.txt"), 0);
    write();
    EXPECT_EQ(Slurp("target"), "kept\r\nrec\r\n") << "the user's own link is followed";
    if (root) {
      ASSERT_EQ(::lchown("printer.txt", 65534, 65534), 0);
      try {
        write();
        ADD_FAILURE() << "another user's link was followed";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 75);
        // The owner named, whatever the step.
        EXPECT_NE(e.detail().find("printer.txt is a link of nobody"), std::string::npos)
            << e.detail();
        EXPECT_NE(e.detail().find("it is not followed"), std::string::npos) << e.detail();
      }
      EXPECT_EQ(Slurp("target"), "kept\r\nrec\r\n");
    }
    ::unlink("printer.txt");
    ::unlink("target");
  }
  // A printer device may be reached through anyone's link (/dev/printer).
  if (root) {
    ASSERT_EQ(::symlink("/dev/null", "lp"), 0);
    ASSERT_EQ(::lchown("lp", 65534, 65534), 0);
    ::setenv("EST1040_PRINTER", "lp", 1);
    EXPECT_EQ(ErrorOf([&] { PrintJob(files_, {"rec\r\n"}); }), 0);
  }
  ASSERT_EQ(::chdir(old), 0);
  if (!root) GTEST_SKIP() << "another user's link needs root to make (lchown)";
}

// An office folder (its group may write it, others may not): every file the
// program makes there is the group's, read and written by it, whatever the
// umask; elsewhere the owner's alone (the tests above).
TEST_F(PosixEnvTest, FilesMadeInAnOfficeFolderAreTheGroupsWhateverTheUmask) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another group needs root to make (chown)";
  const std::string office = Path("office");
  ASSERT_EQ(::mkdir(office.c_str(), 0700), 0);
  ASSERT_EQ(::chown(office.c_str(), 0, 65534), 0);
  ASSERT_EQ(::chmod(office.c_str(), 02770), 0);
  const mode_t old = ::umask(077);
  AppendRecord(files_, office + "/taxnames.dat", "rec\r\n");
  ::setenv("EST1040_PRINTER", (office + "/printer.txt").c_str(), 1);
  PrintJob(files_, {"line\r\n"});
  auto exported = files_.OpenWrite(office + "/export.dat");
  exported->Write("x\r\n");
  exported->Close();
  ::umask(old);
  for (const char* name : {"taxnames.dat", "printer.txt", "export.dat"}) {
    struct stat st {};
    ASSERT_EQ(::stat((office + "/" + name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 07777, 0660u) << name;
    EXPECT_EQ(st.st_gid, 65534u) << name;
  }
}

// In a folder others may write, what another user placed under a name is
// refused, naming that user: a FIFO or a device (it would carry the client's
// data to him), a file with a second name (it may be a hard link to a file
// of the user's elsewhere), a link to follow, and a file that users outside
// the group may read. The user's own such file is made the group's first.
TEST_F(PosixEnvTest, WhatAnotherUserPlantsInASharedFolderIsRefusedByName) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's files need root to make (chown)";
  const std::string office = Path("office");
  ASSERT_EQ(::mkdir(office.c_str(), 0700), 0);
  ASSERT_EQ(::chown(office.c_str(), 0, 65534), 0);
  ASSERT_EQ(::chmod(office.c_str(), 02770), 0);
  const std::string file = office + "/taxnames.dat";
  const std::string elsewhere = Path("private");
  auto detailOf = [](const std::function<void()>& step) -> std::string {
    try {
      step();
    } catch (const RuntimeError& e) {
      return std::to_string(e.number()) + " " + e.detail();
    }
    return "done";
  };
  auto save = [&] { AppendRecord(files_, file, "rec\r\n"); };
  auto read = [&] { files_.OpenRead(file); };
  const struct {
    const char* what;
    std::function<void()> plant;
    std::function<void()> step;
    std::string shown;
  } cases[] = {
      {"FIFO", [&] { ::mkfifo(file.c_str(), 0666); }, save,
       "75 " + file + " is not a regular file"},
      {"FIFO as the printer",
       [&] {
         ::mkfifo((office + "/printer.txt").c_str(), 0666);
         ::setenv("EST1040_PRINTER", "", 1);
         ::chdir(office.c_str());
       },
       [&] { PrintJob(files_, {"x"}); },
       "75 the printer printer.txt is a FIFO of nobody in a shared folder: nothing is written to "
       "it (name a printer in EST1040_PRINTER)"},
      {"hard link", [&] { ::link(elsewhere.c_str(), file.c_str()); }, save,
       "75 " + file +
           " has 2 names (hard links): in a shared folder another user could have linked it "
           "here; it is not opened"},
      {"link to read", [&] { ::symlink(elsewhere.c_str(), file.c_str()); }, read,
       "75 " + file + " is a link of nobody; it is not followed (only your own links are)"},
      {"file open to all", [&] { Spit(file, ""), ::chmod(file.c_str(), 0666); }, save,
       "70 " + file +
           " belongs to nobody and may be read by users outside the group nogroup: ask nobody "
           "or the office's administrator to `chgrp nogroup` and `chmod o-rwx` it"},
  };
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Spit(elsewhere, "private\r\n");
    ::chmod(elsewhere.c_str(), 0600);
    c.plant();
    for (const char* name : {"taxnames.dat", "printer.txt"})
      ::lchown((office + "/" + name).c_str(), 65534, 65534);
    EXPECT_EQ(detailOf(c.step), c.shown);
    ::chdir(cwd);
    EXPECT_EQ(Slurp(elsewhere), "private\r\n");
    ::unlink(file.c_str());
    ::unlink((office + "/printer.txt").c_str());
  }
  // The user's own file, readable by all: made the group's, then saved to.
  Spit(file, "");
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  save();
  EXPECT_EQ(ModeOf(file), 0660u);
  // What another user owns is read, but its origin is told (a settings
  // file of his is passed over above the Env).
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  FileOrigin origin;
  files_.OpenRead(file, &origin);
  EXPECT_EQ(origin.plantedBy, "nobody");
}

// A copy of the program is told apart from every other by its process
// number and a random part: copies in containers, each with its own
// process 1, do not share one.
TEST_F(PosixEnvTest, CopyIdsDifferBetweenCopies) {
  const std::string mine = files_.CopyId();
  EXPECT_EQ(mine, files_.CopyId()) << "drawn once";
  EXPECT_EQ(mine.substr(0, mine.find('.')), std::to_string(::getpid()));
  EXPECT_EQ(mine.size() - mine.find('.'), 9u) << mine;
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    PosixEnv other;
    const std::string id = other.CopyId();
    (void)!::write(p[1], id.data(), id.size());
    ::_exit(0);
  }
  ::close(p[1]);
  char buf[64];
  const ssize_t n = ::read(p[0], buf, sizeof buf);
  ::close(p[0]);
  ::waitpid(child, nullptr, 0);
  ASSERT_GT(n, 0);
  const std::string theirs(buf, static_cast<size_t>(n));
  EXPECT_NE(theirs.substr(theirs.find('.')), mine.substr(mine.find('.')));
}

TEST_F(PosixEnvTest, TodayIsTheLocalDate) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  Date d = files_.Today();
  EXPECT_EQ(d.year, tm.tm_year + 1900);
  EXPECT_EQ(d.month, tm.tm_mon + 1);
  EXPECT_EQ(d.day, tm.tm_mday);
}

// --- the printer ---

TEST_F(PosixEnvTest, PrinterDefaultAppendsJobsToPrinterTxtInTheCurrentDirectory) {
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  PrintJob(files_, {"line 1\r\n", "\f\r\n"});
  PrintJob(files_, {"job 2\r\n"});
  ::setenv("EST1040_PRINTER", "", 1);  // set but empty: the default too
  PrintJob(files_, {"job 3\r\n"});
  ASSERT_EQ(::chdir(old), 0);
  EXPECT_EQ(Slurp(Path("printer.txt")), "line 1\r\n\f\r\njob 2\r\njob 3\r\n");
  EXPECT_EQ(ModeOf(Path("printer.txt")), 0600u);
}

TEST_F(PosixEnvTest, PrinterPathAppendsToThatFile) {
  Spit(Path("lp"), "earlier\r\n");
  ::setenv("EST1040_PRINTER", Path("lp").c_str(), 1);
  PrintJob(files_, {"a\r\n", "b\r\n"});
  EXPECT_EQ(Slurp(Path("lp")), "earlier\r\na\r\nb\r\n");
}

TEST_F(PosixEnvTest, PrinterPipesEachJobToTheCommand) {
  std::string setting = "|cat > '" + Path("out") + "'";
  ::setenv("EST1040_PRINTER", setting.c_str(), 1);
  std::string big(300000, 'x');  // more than a pipe holds: the command must be reading
  PrintJob(files_, {"first\r\n", big, "\f\r\n"});
  // The job ends at its last form feed: the line end after it would be a
  // blank sheet from a spooler's text filter.
  EXPECT_EQ(Slurp(Path("out")), "first\r\n" + big + "\f");
}

TEST_F(PosixEnvTest, PrintCommandGetsTheLineEndAfterAFormFeedWhenMoreFollows) {
  std::string setting = "|cat > '" + Path("out") + "'";
  ::setenv("EST1040_PRINTER", setting.c_str(), 1);
  PrintJob(files_, {"page 1\r\n", "\f\r\n", "page 2\r\n", "\f\r\n"});
  EXPECT_EQ(Slurp(Path("out")), "page 1\r\n\f\r\npage 2\r\n\f");
  // A file or a device takes the job exactly as it is written.
  ::setenv("EST1040_PRINTER", Path("lp").c_str(), 1);
  PrintJob(files_, {"page 1\r\n", "\f\r\n"});
  EXPECT_EQ(Slurp(Path("lp")), "page 1\r\n\f\r\n");
}

TEST_F(PosixEnvTest, PrinterThatCannotBeReachedFailsAtEveryWriteUntilItComesBack) {
  // Opening never fails; each line meets the printer again.
  ::setenv("EST1040_PRINTER", Path("later/lp").c_str(), 1);
  auto job = files_.OpenPrinter();
  EXPECT_EQ(ErrorOf([&] { job->Write("line 1\r\n"); }), 25);
  EXPECT_EQ(ErrorOf([&] { job->Write("line 2\r\n"); }), 25);
  ASSERT_EQ(::mkdir(Path("later").c_str(), 0700), 0);
  job->Write("line 3\r\n");
  job->Write("line 4\r\n");
  job->Close();
  EXPECT_EQ(Slurp(Path("later/lp")), "line 3\r\nline 4\r\n");
}

TEST_F(PosixEnvTest, PrinterWriteFaultsCarryTheirNumbers) {
  ::setenv("EST1040_PRINTER", "/dev/full", 1);
  auto job = files_.OpenPrinter();
  EXPECT_EQ(ErrorOf([&] { job->Write("line\r\n"); }), 27);
  EXPECT_EQ(ErrorOf([&] { job->Write("line\r\n"); }), 27);

  // A directory cannot be printed on, and waiting does not change that: an
  // error with its reason, not the printer off line.
  ::setenv("EST1040_PRINTER", dir_.c_str(), 1);
  EXPECT_EQ(ErrorOf([&] { files_.OpenPrinter()->Write("x"); }), 75);
}

// The printer may be a FIFO that a spooler reads: with no reader yet it is
// off line, not a wait without end.
TEST_F(PosixEnvTest, PrinterFifoWithoutAReaderIsOffLine) {
  ASSERT_EQ(::mkfifo(Path("lp").c_str(), 0600), 0);
  ::setenv("EST1040_PRINTER", Path("lp").c_str(), 1);
  EXPECT_EQ(ErrorOf([&] { files_.OpenPrinter()->Write("x\r\n"); }), 25);
  std::string got;
  std::thread reader([&] { got = Slurp(Path("lp")); });
  // The reader opens the FIFO in its own time: the job tries until it is there.
  auto job = files_.OpenPrinter();
  for (int i = 0; i < 500 && ErrorOf([&] { job->Write("job\r\n"); }) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  job->Close();
  reader.join();
  EXPECT_EQ(got, "job\r\n");
}

TEST_F(PosixEnvTest, PrintCommandThatIsGoneIsADeviceFaultNotACrash) {
  // "true" reads nothing and exits: the writes meet a closed pipe.
  ::setenv("EST1040_PRINTER", "|true", 1);
  auto job = files_.OpenPrinter();
  std::string big(1 << 20, 'x');
  EXPECT_EQ(ErrorOf([&] { job->Write(big); }), 25);
  job->Close();

  // A command that fails is reported when the job is closed.
  ::setenv("EST1040_PRINTER", "|cat >/dev/null; exit 3", 1);
  auto failing = files_.OpenPrinter();
  failing->Write("line\r\n");
  EXPECT_EQ(ErrorOf([&] { failing->Close(); }), 25);

  ::setenv("EST1040_PRINTER", "|", 1);
  EXPECT_EQ(ErrorOf([&] { files_.OpenPrinter()->Write("x"); }), 25);
}

// A print command that does not end is waited for only so long: the job is
// then a device fault (the printer prompt), the command goes on, and it is
// reaped without a wait once it has ended.
TEST_F(PosixEnvTest, PrintCommandThatDoesNotFinishIsADeviceFaultAndIsReapedLater) {
  const std::string pidFile = Path("pid");
  const std::string setting = "|echo $$ > '" + pidFile + "'; exec sleep 100";
  ::setenv("EST1040_PRINTER", setting.c_str(), 1);
  files_.printWait = std::chrono::milliseconds(300);
  auto job = files_.OpenPrinter();
  job->Write("line\r\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ErrorOf([&] { job->Close(); }), 25);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  const pid_t pid = static_cast<pid_t>(std::stol(Slurp(pidFile)));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), 0) << "the command was not left running";
  ::kill(pid, SIGKILL);
  // Once it has ended, the next job reaps it.
  for (int i = 0; i < 500; ++i) {
    files_.OpenPrinter();
    if (::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  errno = 0;
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD) << "not reaped";
}

// A printer that stops taking data is off line once it has taken nothing
// for the bound, at any write, not only at the end of the job: a command
// that never reads, a FIFO whose reader never reads, a terminal line held
// by XOFF. The job stays connected: a printer that takes data again gets
// the next line.
TEST_F(PosixEnvTest, PrinterThatTakesNothingIsOffLineWithinTheBound) {
  // As short as the check of the end of the job below allows: a Close that
  // waited for the bound again would be seen.
  files_.printWait = std::chrono::milliseconds(400);
  const std::string big(1 << 20, 'x');  // more than any pipe or line holds
  auto offLine = [&](ByteSink& job, std::string_view bytes) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { job.Write(bytes); }), 25);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  };

  {
    SCOPED_TRACE("a command that never reads");
    const std::string pidFile = Path("pid");
    ::setenv("EST1040_PRINTER", ("|echo $$ > '" + pidFile + "'; exec sleep 100").c_str(), 1);
    auto job = files_.OpenPrinter();
    offLine(*job, big);
    // Given up without the end-of-job wait: the command is left running.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ErrorOf([&] { job->Close(); }), 25);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    ::kill(static_cast<pid_t>(std::stol(Slurp(pidFile))), SIGKILL);
  }
  {
    SCOPED_TRACE("a FIFO whose reader never reads");
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    const int reader = ::open(Path("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::setenv("EST1040_PRINTER", Path("fifo").c_str(), 1);
    auto job = files_.OpenPrinter();
    offLine(*job, big);
    job->Close();
    ::close(reader);
  }
  {
    SCOPED_TRACE("a terminal line held by XOFF");
    HeldTerminalLine held;
    ASSERT_FALSE(held.path().empty());
    ::setenv("EST1040_PRINTER", held.path().c_str(), 1);
    auto job = files_.OpenPrinter();
    offLine(*job, "line 1\n");
    ASSERT_TRUE(held.Release());  // XON: the printer takes data again
    job->Write("line 2\n");
    job->Close();
    std::string got;
    char buf[256];
    pollfd p{held.master(), POLLIN, 0};
    while (got.find("line 2") == std::string::npos && ::poll(&p, 1, 5000) > 0) {
      const ssize_t n = ::read(held.master(), buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_NE(got.find("line 2"), std::string::npos) << got;
  }
}

TEST_F(PosixEnvTest, BlockSinkWritesToStandardOutput) {
  // Short writes and writes of several blocks, in order, whole at Close.
  std::string expected = "to standard output\n";
  testing::internal::CaptureStdout();
  auto out = BlockSink(files_.Out(), "standard output", size_t{1} << 18);
  out->Write("to standard output\n");
  for (size_t size : {300000u, 5u, 100u, 262144u, 7u}) {
    // Writes of several blocks and short ones, in order.
    const std::string piece(size, static_cast<char>('a' + size % 26));
    out->Write(piece);
    expected += piece;
  }
  out->Close();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST_F(PosixEnvTest, BlockSinkThatCannotWriteRaisesDiskFull) {
  // The failure is raised at the Write that meets it or at Close.
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ::dup2(full, 1);
  ::close(full);
  int number = ErrorOf([&] {
    auto out = BlockSink(files_.Out(), "standard output", size_t{1} << 18);
    for (int i = 0; i < 8; ++i) out->Write(std::string(300000, 'x'));
    out->Close();
  });
  ::dup2(saved, 1);
  ::close(saved);
  EXPECT_EQ(number, 61);
}

}  // namespace
}  // namespace est

namespace est {
namespace {

// The faults of a scripted run, put into a run on real files: each strikes
// where it is set, and what it strikes is left as a failing disk leaves it.
TEST_F(PosixEnvTest, FaultEnvPutsItsFaultsIntoRealFiles) {
  FaultEnv env(files_);
  Spit(Path("kept"), "old\r\n");
  Spit(Path("long"), "one\r\ntwo\r\nthree\r\n");
  ::setenv("EST1040_PRINTER", Path("printer").c_str(), 1);
  env.FailOpen(Path("kept"), errnum::kPermissionDenied);
  env.FailReads(Path("long"), 5, errnum::kDeviceIoError);
  env.FailWrites(Path("full"), errnum::kDiskFull);
  env.FailWrites(Path("kept2"), errnum::kDiskFull);
  env.printerFault = [](int write) { return write == 2 ? errnum::kDeviceFault : 0; };

  EXPECT_EQ(ErrorOf([&] { env.OpenRead(Path("kept")); }), errnum::kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { env.OpenWrite(Path("kept")); }), errnum::kPermissionDenied);
  EXPECT_EQ(ErrorOf([&] { AppendRecord(env, Path("kept"), "x\r\n"); }), errnum::kPermissionDenied);
  EXPECT_EQ(Slurp(Path("kept")), "old\r\n");

  // The first line is read whole; the fault falls on the bytes after it.
  auto lines = env.OpenRead(Path("long"));
  std::string line;
  ASSERT_TRUE(lines->ReadLine(line));
  EXPECT_EQ(line, "one");
  EXPECT_EQ(ErrorOf([&] { lines->ReadLine(line); }), errnum::kDeviceIoError);

  // A write that fails leaves the name as it was: absent, or its old bytes.
  {
    auto sink = env.OpenWrite(Path("full"));
    EXPECT_EQ(ErrorOf([&] { sink->Write("bytes"); }), errnum::kDiskFull);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("full")));
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".full")) << entry.path();

  // A failed append creates the file, with none of the record; an existing
  // one keeps its bytes.
  EXPECT_EQ(ErrorOf([&] { AppendRecord(env, Path("full"), "rec\r\n", {"head\r\n"}); }),
            errnum::kDiskFull);
  EXPECT_EQ(Slurp(Path("full")), "");
  Spit(Path("kept2"), "a");
  EXPECT_EQ(ErrorOf([&] { AppendRecord(env, Path("kept2"), "rec\r\n"); }), errnum::kDiskFull);
  EXPECT_EQ(Slurp(Path("kept2")), "a");

  // Files without faults go through.
  AppendRecord(env, Path("fine"), "rec\r\n", {"head\r\n"});
  EXPECT_EQ(Slurp(Path("fine")), "head\r\nrec\r\n");

  // The second printer write fails; the printer took the others.
  auto printer = env.OpenPrinter();
  printer->Write("first\r\n");
  EXPECT_EQ(ErrorOf([&] { printer->Write("second\r\n"); }), errnum::kDeviceFault);
  printer->Write("third\r\n");
  printer->Close();
  EXPECT_EQ(env.printerWrites(), 3);
  EXPECT_EQ(Slurp(Path("printer")), "first\r\nthird\r\n");
}

}  // namespace
}  // namespace est

namespace est {
namespace {

// A printer that is a terminal (a serial line, or a screen) gets the printed
// characters: a names file's escape sequence is shown, not acted on, while
// the job's own line ends and form feed go as they are. A file gets every
// byte.
TEST_F(PosixEnvTest, PrinterThatIsATerminalGetsControlBytesShown) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string line = ::ptsname(master);
  {
    // Raw, so that what the program sends is what the master reads.
    const int slave = ::open(line.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    ::cfmakeraw(&t);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &t), 0);
    const std::string job = "\"\x1b]0;PWNED\x07\x1b[2J\xe2\x80\xae\x9b\xad\"\r\n\f\r\n";
    ::setenv("EST1040_PRINTER", line.c_str(), 1);
    PrintJob(files_, {job.substr(0, job.size() - 3), "\f\r\n"});
    ::close(slave);
  }
  std::string got;
  char buf[512];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) break;
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    if (got.ends_with("\f\r\n")) break;
  }
  ::close(master);
  // The cp437 byte 0xAD (an inverted exclamation mark on the printer) stays.
  EXPECT_EQ(got, "\"\\x1b]0;PWNED\\x07\\x1b[2J\\u+202e\\x9b\xad\"\r\n\f\r\n");

  ::setenv("EST1040_PRINTER", Path("printer.txt").c_str(), 1);
  PrintJob(files_, {"\x1b[2J\r\n"});
  EXPECT_EQ(ReadAll(Path("printer.txt")), std::vector<std::string>{"\x1b[2J"});
}

}  // namespace
}  // namespace est

namespace est {
namespace {

// The job's own bound holds to its end: a print command that takes its
// input and then does not finish ends the job when the bound passes, long
// before the wait for a command would, as a job that cannot go on.
TEST_F(PosixEnvTest, PrintCommandStillRunningAtTheJobsBoundEndsTheJob) {
  const std::string pidFile = Path("pid");
  ::setenv("EST1040_PRINTER",
           ("|echo $$ > '" + pidFile + "'; cat >/dev/null; exec sleep 100").c_str(), 1);
  files_.printJobBound = std::chrono::milliseconds(500);
  auto job = files_.OpenPrinter();
  job->Write("line\r\n");
  const auto start = std::chrono::steady_clock::now();
  try {
    job->Close();
    ADD_FAILURE() << "the job ended without its command";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 25);
    EXPECT_TRUE(e.endsJob()) << e.detail();
    EXPECT_NE(e.detail().find("did not finish the job within 1 second"), std::string::npos)
        << e.detail();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  const pid_t pid = static_cast<pid_t>(std::stol(Slurp(pidFile)));
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace est
