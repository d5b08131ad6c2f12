#include "platform/terminal/os_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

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

class OsFilesTest : public ::testing::Test {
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
  OsFiles files_;
};

TEST(ErrorNumberOf, MapsTheFileErrors) {
  struct Case {
    int err, number;
  } cases[] = {{ENOENT, 53},  {EACCES, 70}, {EPERM, 70},        {EROFS, 70},
               {ENOSPC, 61},  {EIO, 57},    {ENAMETOOLONG, 64}, {EINVAL, 64},
               {ENOTDIR, 76}, {EISDIR, 75}, {EFBIG, 61}};
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberOf(c.err), c.number) << "errno " << c.err;
}

TEST_F(OsFilesTest, ReadsLinesDroppingCrAndKeepingAnUnendedLastLine) {
  Spit(Path("in.txt"), "one\r\ntwo\n\nthree\rx\nlast");
  EXPECT_EQ(ReadAll(Path("in.txt")),
            (std::vector<std::string>{"one", "two", "", "three\rx", "last"}));
  Spit(Path("empty.txt"), "");
  EXPECT_TRUE(ReadAll(Path("empty.txt")).empty());
}

TEST_F(OsFilesTest, ReadsLinesLongerThanOneBlock) {
  std::string big(200000, 'a');
  Spit(Path("big.txt"), big + "\r\nb\n");
  EXPECT_EQ(ReadAll(Path("big.txt")), (std::vector<std::string>{big, "b"}));
}

// Lines handed out where they lie in what the reader holds: a first line
// that ends just before, across and just after the ends of read blocks (a
// pipe) and of mapped windows (a regular file, read through a window of one
// page and of the usual size), its CR LF split between the two, read
// through both interfaces.
TEST_F(OsFilesTest, LinesAcrossBlockAndWindowEndsReadTheSameThroughBothInterfaces) {
  for (size_t first : {4094u, 4095u, 4096u, 8191u, 65535u, 65536u, 131071u, 262142u, 262143u,
                       262144u, 262145u, 600000u}) {
    const std::string big(first, 'a');
    const std::string bytes = big + "\r\nnext\r\n\nlast\r";
    const std::vector<std::string> expected = {big, "next", "", "last\r"};
    Spit(Path("in.txt"), bytes);
    for (int how = 0; how < 3; ++how) {
      SCOPED_TRACE(std::to_string(first) + (how == 0   ? " piped"
                                            : how == 1 ? " one page"
                                                       : " mapped"));
      for (bool viewed : {false, true}) {
        int fds[2] = {-1, -1};
        std::thread feed;
        std::unique_ptr<LineSource> src;
        if (how == 0) {
          ASSERT_EQ(::pipe(fds), 0);
          feed = std::thread([&] {
            EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()),
                      static_cast<ssize_t>(bytes.size()));
            ::close(fds[1]);
          });
          src = files_.OpenRead("/proc/self/fd/" + std::to_string(fds[0]));
        } else {
          src = files_.OpenRead(Path("in.txt"), how == 1 ? 4096 : OsFiles::kReadWindow);
        }
        std::vector<std::string> lines;
        std::string text;
        std::string_view line;
        while (viewed ? src->ReadLineView(text, line) : src->ReadLine(text))
          lines.emplace_back(viewed ? std::string(line) : text);
        EXPECT_TRUE(src->AtEnd());
        EXPECT_EQ(lines, expected) << (viewed ? "as views" : "as copies");
        if (how == 0) {
          feed.join();
          ::close(fds[0]);
        }
      }
    }
  }
}

// A file that ends exactly at a window end, with and without its last line
// end, and lines of several windows.
TEST_F(OsFilesTest, MappedWindowsMoveOnAcrossLongLinesAndToTheFileEnd) {
  const std::string page(4095, 'p'), longer(3 * 4096 + 7, 'l');
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {page + "\n", {page}},
      {page + "x", {page + "x"}},
      {longer + "\r\n" + page + "\n" + longer, {longer, page, longer}},
  };
  for (const Case& c : cases) {
    Spit(Path("in.txt"), c.bytes);
    auto src = files_.OpenRead(Path("in.txt"), 4096);
    std::vector<std::string> lines;
    std::string line;
    while (src->ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.bytes.size() << " bytes";
    EXPECT_TRUE(src->AtEnd());
  }
}

TEST_F(OsFilesTest, OpenFailuresCarryTheirNumbers) {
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

TEST_F(OsFilesTest, WrittenFilesAreNewlyOwnerOnlyAndEmptiedWhenTheyExist) {
  {
    auto out = files_.OpenWrite(Path("export.dat"));
    out->Write("abc\r\n");
    out->Close();
  }
  EXPECT_EQ(ModeOf(Path("export.dat")), 0600u);
  EXPECT_EQ(Slurp(Path("export.dat")), "abc\r\n");

  Spit(Path("old.dat"), "a much longer old content");
  ::chmod(Path("old.dat").c_str(), 0644);
  auto out = files_.OpenWrite(Path("old.dat"));
  out->Write("new");
  out->Close();
  out->Close();  // closing twice is harmless
  EXPECT_EQ(Slurp(Path("old.dat")), "new");
  EXPECT_EQ(ModeOf(Path("old.dat")), 0644u);
}

TEST_F(OsFilesTest, AppendRecordCreatesOwnerOnlyAndAppends) {
  files_.AppendRecord(Path("taxnames.dat"), "first\r\n");
  files_.AppendRecord(Path("taxnames.dat"), "second\r\n");
  EXPECT_EQ(Slurp(Path("taxnames.dat")), "first\r\nsecond\r\n");
  EXPECT_EQ(ModeOf(Path("taxnames.dat")), 0600u);
  EXPECT_EQ(ErrorOf([&] { files_.AppendRecord(Path("gone/taxnames.dat"), "x"); }), 53);
}

// A file size limit makes the write stop part way, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old_;
    lim.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }

 private:
  struct rlimit old_ {};
  sighandler_t oldHandler_;
};

TEST_F(OsFilesTest, AppendRecordThatDoesNotFitLeavesTheFileAsItWas) {
  const std::string before = "\"A\",\"B\",1,2,\"01-02-1994\"\r\n";
  Spit(Path("taxnames.dat"), before);
  for (rlim_t limit :
       {static_cast<rlim_t>(before.size() + 10), static_cast<rlim_t>(before.size())}) {
    int number;
    {
      FileSizeLimit lim(limit);
      number = ErrorOf(
          [&] { files_.AppendRecord(Path("taxnames.dat"), std::string(40, 'r') + "\r\n"); });
    }
    EXPECT_EQ(number, 61) << "limit " << limit;
    EXPECT_EQ(Slurp(Path("taxnames.dat")), before) << "limit " << limit;
  }
}

TEST_F(OsFilesTest, WriteThatDoesNotFitIsReportedAtClose) {
  auto out = files_.OpenWrite(Path("export.dat"));
  FileSizeLimit lim(8);
  out->Write("more than eight bytes");
  EXPECT_EQ(ErrorOf([&] { out->Close(); }), 61);
}

TEST_F(OsFilesTest, TodayIsTheLocalDate) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  Date d = files_.Today();
  EXPECT_EQ(d.year, tm.tm_year + 1900);
  EXPECT_EQ(d.month, tm.tm_mon + 1);
  EXPECT_EQ(d.day, tm.tm_mday);
}

// --- the printer ---

void PrintJob(OsFiles& files, std::initializer_list<std::string_view> lines) {
  auto job = files.OpenPrinter();
  for (auto l : lines) job->Write(l);
  job->Close();
}

TEST_F(OsFilesTest, PrinterDefaultAppendsJobsToPrinterTxtInTheCurrentDirectory) {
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

TEST_F(OsFilesTest, PrinterPathAppendsToThatFile) {
  Spit(Path("lp"), "earlier\r\n");
  ::setenv("EST1040_PRINTER", Path("lp").c_str(), 1);
  PrintJob(files_, {"a\r\n", "b\r\n"});
  EXPECT_EQ(Slurp(Path("lp")), "earlier\r\na\r\nb\r\n");
}

TEST_F(OsFilesTest, PrinterPipesEachJobToTheCommand) {
  std::string setting = "|cat > '" + Path("out") + "'";
  ::setenv("EST1040_PRINTER", setting.c_str(), 1);
  std::string big(300000, 'x');  // more than a pipe holds: the command must be reading
  PrintJob(files_, {"first\r\n", big, "\f\r\n"});
  // The job ends at its last form feed: the line end after it would be a
  // blank sheet from a spooler's text filter.
  EXPECT_EQ(Slurp(Path("out")), "first\r\n" + big + "\f");
}

TEST_F(OsFilesTest, PrintCommandGetsTheLineEndAfterAFormFeedWhenMoreFollows) {
  std::string setting = "|cat > '" + Path("out") + "'";
  ::setenv("EST1040_PRINTER", setting.c_str(), 1);
  PrintJob(files_, {"page 1\r\n", "\f\r\n", "page 2\r\n", "\f\r\n"});
  EXPECT_EQ(Slurp(Path("out")), "page 1\r\n\f\r\npage 2\r\n\f");
  // A file or a device takes the job exactly as it is written.
  ::setenv("EST1040_PRINTER", Path("lp").c_str(), 1);
  PrintJob(files_, {"page 1\r\n", "\f\r\n"});
  EXPECT_EQ(Slurp(Path("lp")), "page 1\r\n\f\r\n");
}

TEST_F(OsFilesTest, PrinterThatCannotBeReachedFailsAtEveryWriteUntilItComesBack) {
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

TEST_F(OsFilesTest, PrinterWriteFaultsCarryTheirNumbers) {
  ::setenv("EST1040_PRINTER", "/dev/full", 1);
  auto job = files_.OpenPrinter();
  EXPECT_EQ(ErrorOf([&] { job->Write("line\r\n"); }), 27);
  EXPECT_EQ(ErrorOf([&] { job->Write("line\r\n"); }), 27);

  ::setenv("EST1040_PRINTER", dir_.c_str(), 1);  // a directory cannot be printed on
  EXPECT_EQ(ErrorOf([&] { files_.OpenPrinter()->Write("x"); }), 25);
}

TEST_F(OsFilesTest, PrintCommandThatIsGoneIsADeviceFaultNotACrash) {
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

TEST_F(OsFilesTest, StdoutSinkWritesToStandardOutput) {
  // Short writes and writes of several blocks, in order, whole at Close.
  std::string expected = "to standard output\n";
  testing::internal::CaptureStdout();
  auto out = StdoutSink();
  out->Write("to standard output\n");
  for (char c : {'a', 'b', 'c', 'd', 'e'}) {
    // Buffers given whole and bytes written, mixed: all in order.
    const std::string piece(300000, c);
    if (c == 'b' || c == 'c')
      out->Give(piece);
    else
      out->Write(piece);
    expected += piece;
  }
  out->Close();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST_F(OsFilesTest, StdoutSinkThatCannotWriteRaisesDiskFull) {
  // The blocks are written behind the caller: the failure is raised at a
  // later Write or at Close, and is not lost.
  std::fflush(stdout);
  const int saved = ::dup(1);
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  ::dup2(full, 1);
  ::close(full);
  int number = ErrorOf([&] {
    auto out = StdoutSink();
    for (int i = 0; i < 8; ++i) out->Write(std::string(300000, 'x'));
    out->Close();
  });
  ::dup2(saved, 1);
  ::close(saved);
  EXPECT_EQ(number, 61);
}

}  // namespace
}  // namespace est
