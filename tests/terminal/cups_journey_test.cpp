// Printing through a real print queue, as most preparers will: a private CUPS
// scheduler with a PDF queue, the program in tmux with
// EST1040_PRINTER='|lp -d PDF', and the PDFs read back as text.
//
// The scheduler runs in the foreground with its own configuration, spool and
// socket under a temporary folder (CUPS_SERVER points the program's lp at
// it). The cups-pdf backend reads its settings from a fixed path, so the
// scheduler runs in a mount namespace of its own where that one file is
// bound to ours, which sends the PDFs into the temporary folder too; the
// machine's own printing setup is never touched. Where the scheduler cannot
// start (not root, no namespaces, a package missing), the test is skipped.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tmux_harness.h"

namespace est::term {
namespace {

namespace fs = std::filesystem;

// The command's standard output, and its exit status in `status`.
std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* f = ::popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const int rc = ::pclose(f);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  } else if (status) {
    *status = -1;
  }
  return out;
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool Have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

constexpr const char* kPdfDriver = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";
constexpr const char* kPdfBackend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* kPdfSettings = "/etc/cups/cups-pdf.conf";

class PrivateCups {
 public:
  // Empty when the scheduler and its PDF queue are ready, else why not.
  std::string Start() {
    if (::geteuid() != 0) return "the private scheduler and the cups-pdf backend need root";
    for (const char* p : {"cupsd", "lpadmin", "lp", "lpstat", "unshare", "mount"})
      if (!Have(p)) return std::string(p) + " is not installed (apt-get install cups)";
    if (!Have("pdftotext")) return "pdftotext is not installed (apt-get install poppler-utils)";
    for (const char* p : {kPdfDriver, kPdfBackend, kPdfSettings})
      if (!fs::exists(p)) return std::string(p) + " is missing (printer-driver-cups-pdf)";

    char tmpl[] = "/tmp/est-cups-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return "no temporary folder";
    dir_ = tmpl;
    for (const char* sub :
         {"etc", "spool", "spool/tmp", "cache", "state", "log", "pdf", "pdfspool"})
      fs::create_directories(dir_ / sub);
    // The filters run as the scheduler's own user, lp: they must reach the spool.
    for (const fs::path& p : {dir_, dir_ / "spool", dir_ / "pdf", dir_ / "pdfspool"})
      fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    socket_ = (dir_ / "cups.sock").string();
    const std::string d = dir_.string();
    // PreserveJobFiles keeps each job's bytes as lp handed them over.
    std::ofstream(dir_ / "etc/cupsd.conf") << "LogLevel warn\n"
                                           << "Listen " << socket_ << "\n"
                                           << "Browsing No\nWebInterface No\n"
                                           << "PreserveJobFiles Yes\n"
                                           << "DefaultAuthType None\n"
                                           << "<Location />\n  Order allow,deny\n  Allow all\n"
                                           << "</Location>\n<Policy default>\n  <Limit All>\n"
                                           << "    Order deny,allow\n    Allow all\n  </Limit>\n"
                                           << "</Policy>\n";
    std::ofstream(dir_ / "etc/cups-files.conf")
        << "ServerRoot " << d << "/etc\nRequestRoot " << d << "/spool\nTempDir " << d
        << "/spool/tmp\nCacheDir " << d << "/cache\nStateDir " << d << "/state\nErrorLog " << d
        << "/log/error_log\nAccessLog " << d << "/log/access_log\nPageLog " << d
        << "/log/page_log\nPrintcap " << d << "/printcap\nServerBin /usr/lib/cups\n"
        << "DataDir /usr/share/cups\nSystemGroup root\n";
    // Label 2: every PDF is named after its job, so that jobs of the same
    // title do not overwrite each other.
    std::ofstream(dir_ / "cups-pdf.conf")
        << "Out " << d << "/pdf\nSpool " << d << "/pdfspool\nAnonDirName " << d << "/pdf\nLog " << d
        << "/log\nGrp root\nLabel 2\n";

    const std::string inner = "mount --bind " + Quote(d + "/cups-pdf.conf") + " " + kPdfSettings +
                              " && exec cupsd -f -c " + Quote(d + "/etc/cupsd.conf") + " -s " +
                              Quote(d + "/etc/cups-files.conf");
    pid_ = ::fork();
    if (pid_ < 0) return "fork failed";
    if (pid_ == 0) {
      int log = ::open((d + "/log/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (log >= 0) {
        ::dup2(log, 1);
        ::dup2(log, 2);
      }
      int null = ::open("/dev/null", O_RDONLY);
      if (null >= 0) ::dup2(null, 0);
      ::execlp("unshare", "unshare", "--mount", "--propagation", "private", "sh", "-c",
               inner.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      up = fs::exists(socket_) && Shell("lpstat -r").find("is running") != std::string::npos;
      if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!up) {
      std::string why = Slurp(dir_ / "log/cupsd.out") + Slurp(dir_ / "log/error_log");
      std::replace(why.begin(), why.end(), '\n', ' ');
      return "the private scheduler did not start: " + why.substr(0, 160);
    }
    // pdftocairo turns the text into outlines that pdftotext reads back.
    int status = 0;
    const std::string added = Shell(std::string("lpadmin -p PDF -E -v cups-pdf:/ -P ") +
                                        kPdfDriver + " -o pdftops-renderer-default=pdftocairo",
                                    &status);
    if (status != 0) return "lpadmin could not add the PDF queue: " + added;
    return "";
  }

  ~PrivateCups() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    ::unsetenv("CUPS_SERVER");
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  const std::string& socket() const { return socket_; }

  // The PDFs of the finished jobs, in job order, once `count` are there and
  // the queue is empty.
  std::vector<fs::path> WaitForPdfs(size_t count) {
    std::vector<fs::path> pdfs;
    for (int i = 0; i < 600; ++i) {
      pdfs.clear();
      for (const auto& e : fs::directory_iterator(dir_ / "pdf"))
        if (e.path().extension() == ".pdf") pdfs.push_back(e.path());
      if (pdfs.size() >= count && Shell("lpstat -o PDF").empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // "title-job_12.pdf": by job number.
    auto job = [](const fs::path& p) {
      const std::string name = p.filename().string();
      const size_t at = name.rfind("job_");
      return at == std::string::npos ? 0 : std::atoi(name.c_str() + at + 4);
    };
    std::sort(pdfs.begin(), pdfs.end(),
              [&](const fs::path& a, const fs::path& b) { return job(a) < job(b); });
    return pdfs;
  }

  // The bytes of job `n` as lp handed them to the scheduler.
  std::string JobBytes(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "d%05d-001", n);
    return Slurp(dir_ / "spool" / name);
  }

  std::string Log() { return Slurp(dir_ / "log/error_log"); }

 private:
  fs::path dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

int Pages(const fs::path& pdf) {
  const std::string info = Shell("pdfinfo " + Quote(pdf.string()));
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::string PdfText(const fs::path& pdf) {
  return Shell("pdftotext -layout " + Quote(pdf.string()) + " -");
}

// The lines that hold text, each with its runs of blanks made one: how the
// job's lines and the PDF's text can be set side by side.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string squeezed;
    for (char c : line) {
      if (c == '\r' || c == '\f' || c == '\t') c = ' ';
      if (c == ' ' && (squeezed.empty() || squeezed.back() == ' ')) continue;
      squeezed += c;
    }
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    if (!squeezed.empty()) lines.push_back(squeezed);
  }
  return lines;
}

std::string Record(const std::string& name, const std::string& address, const std::string& csz) {
  auto pad = [](std::string s) {
    s.resize(25, ' ');
    return s;
  };
  return "\"" + pad(name) + "\",\"" + pad(address) + "\",\"" + pad(csz) +
         "\",\"(555)-123-4567\",\"123-45-6789\",18000,-107,\"12-25-2026\"\r\n";
}

TEST(CupsJourney, EstimateNamesReportAndLabelsPrintThroughLpAsPdf) {
  EST_REQUIRE_TMUX();
  PrivateCups cups;
  const std::string why = cups.Start();
  if (!why.empty()) GTEST_SKIP() << why;

  TmuxSession::Options options;
  options.env["EST1040_PRINTER"] = "|lp -d PDF";
  options.env["CUPS_SERVER"] = cups.socket();
  TmuxSession t(ProgramPath(), {}, options);
  std::ofstream(t.WorkDir() + "/custom.msg", std::ios::binary)
      << "Prepared by A. Preparer\r\nCall 555-0100\r\nThank you\r\n";
  std::ofstream(t.WorkDir() + "/taxnames.dat", std::ios::binary)
      << Record("ADAMS, ANN", "1 ELM ST", "SPRINGFIELD IL 62701")
      << Record("BAKER, BOB", "2 OAK AVE", "DAYTON OH 45402")
      << Record("CLARK, CAROL", "3 PINE RD", "SALEM OR 97301")
      << Record("DAVIS, DAN", "4 ASH LN", "AUSTIN TX 78701");

  ASSERT_NO_FATAL_FAILURE(PassTitleScreen(t));
  ASSERT_TRUE(t.Type("SMITH, JOHN"));
  ASSERT_NO_FATAL_FAILURE(GoToFirstWages(t));
  ASSERT_TRUE(t.Type("18000"));
  ASSERT_TRUE(t.Key("Enter"));
  ASSERT_TRUE(t.WaitForText(" 18,000.00", 2, 24)) << t.ScreenText();

  // F7 through the program's printer setting, then the names report (3) and
  // the labels (4) from the names menu.
  ASSERT_TRUE(t.Key("F7"));
  ASSERT_EQ(cups.WaitForPdfs(1).size(), 1u) << cups.Log() << t.StdErr();
  for (const char* choice : {"3", "4"}) {
    ASSERT_TRUE(t.Key("F8"));
    ASSERT_TRUE(t.WaitForText("Enter the number of the Export function", 5, 20)) << t.ScreenText();
    ASSERT_TRUE(t.Key(choice));
    ASSERT_TRUE(t.WaitForGone("Enter the number of the Export function")) << t.ScreenText();
    ASSERT_TRUE(t.WaitSettled());
  }
  const std::vector<fs::path> pdfs = cups.WaitForPdfs(3);
  ASSERT_EQ(pdfs.size(), 3u) << cups.Log() << t.StdErr();
  EXPECT_EQ(t.StdErr(), "");
  ExitThroughPrompt(t);

  // Each job is one sheet: one page per form feed, and no blank sheet after.
  for (int job = 1; job <= 3; ++job) {
    const std::string bytes = cups.JobBytes(job);
    const long feeds = std::count(bytes.begin(), bytes.end(), '\f');
    EXPECT_EQ(feeds, 1) << "job " << job;
    EXPECT_EQ(Pages(pdfs[job - 1]), feeds) << pdfs[job - 1];
    // Every line the program printed is on the page, in its order.
    EXPECT_EQ(TextLines(PdfText(pdfs[job - 1])), TextLines(bytes)) << "job " << job;
  }

  const std::string estimate = PdfText(pdfs[0]);
  EXPECT_NE(estimate.find("1993 Federal 1040"), std::string::npos) << estimate;
  EXPECT_NE(estimate.find("SMITH, JOHN"), std::string::npos) << estimate;
  EXPECT_NE(estimate.find("18,000.00"), std::string::npos) << estimate;
  EXPECT_NE(estimate.find("Thank you"), std::string::npos) << estimate;

  const std::string report = PdfText(pdfs[1]);
  for (const char* name : {"ADAMS, ANN", "BAKER, BOB", "CLARK, CAROL", "DAVIS, DAN"})
    EXPECT_NE(report.find(name), std::string::npos) << report;

  // Labels three across: the first row of labels shares its lines, at three
  // columns the same distance apart (from the words' places on the page);
  // the fourth client starts a new row.
  const std::vector<std::string> labels = TextLines(PdfText(pdfs[2]));
  ASSERT_GE(labels.size(), 6u);
  EXPECT_EQ(labels[0], "ADAMS, ANN BAKER, BOB CLARK, CAROL");
  EXPECT_EQ(labels[1], "1 ELM ST 2 OAK AVE 3 PINE RD");
  EXPECT_EQ(labels[2], "SPRINGFIELD IL 62701 DAYTON OH 45402 SALEM OR 97301");
  EXPECT_EQ(labels[3], "DAVIS, DAN");
  const std::string boxes = Shell("pdftotext -bbox " + Quote(pdfs[2].string()) + " -");
  std::vector<double> left;
  for (const char* word : {">ADAMS,<", ">BAKER,<", ">CLARK,<"}) {
    const size_t at = boxes.find(word);
    ASSERT_NE(at, std::string::npos) << boxes;
    const size_t x = boxes.rfind("xMin=\"", at);
    ASSERT_NE(x, std::string::npos) << boxes;
    left.push_back(std::atof(boxes.c_str() + x + 6));
  }
  EXPECT_GT(left[1] - left[0], 100.0);  // 27 columns, not a blank or two
  EXPECT_NEAR(left[2] - left[1], left[1] - left[0], 1.0);
}

// The command-line tools piped to lp, as the README shows them: each job is
// as many sheets as it has pages, with no blank sheet behind it (a spooler
// starts one for a line end after the last form feed).
TEST(CupsJourney, ToolsPipedToLpPrintNoBlankSheet) {
  PrivateCups cups;
  const std::string why = cups.Start();
  if (!why.empty()) GTEST_SKIP() << why;

  char tmpl[] = "/tmp/est-cups-tools-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  std::ofstream(dir / "custom.msg", std::ios::binary)
      << "Prepared by A. Preparer\r\nCall 555-0100\r\nThank you\r\n";
  std::ofstream(dir / "taxclients.csv", std::ios::binary)
      << "CaseId,ClientName,W2Wages1\r\n"
      << "1,\"ADAMS, ANN\",18000\r\n2,\"BAKER, BOB\",24000\r\n3,\"CLARK, CAROL\",9000\r\n";
  std::ofstream(dir / "taxnames.dat", std::ios::binary)
      << Record("ADAMS, ANN", "1 ELM ST", "SPRINGFIELD IL 62701")
      << Record("BAKER, BOB", "2 OAK AVE", "DAYTON OH 45402");
  const struct {
    std::string tool;
    int pages;
    const char* text;  // on the last page
  } jobs[] = {
      {"print", 3, "CLARK, CAROL"},
      {"names report", 1, "BAKER, BOB"},
      {"names labels", 1, "DAYTON OH 45402"},
  };
  for (const auto& job : jobs) {
    int status = -1;
    const std::string out = Shell("cd " + Quote(dir.string()) + " && " + Quote(ProgramPath()) +
                                      " " + job.tool + " | lp -d PDF",
                                  &status);
    ASSERT_EQ(status, 0) << job.tool << ": " << out;
  }
  const std::vector<fs::path> pdfs = cups.WaitForPdfs(3);
  ASSERT_EQ(pdfs.size(), 3u) << cups.Log();
  for (int n = 1; n <= 3; ++n) {
    const auto& job = jobs[n - 1];
    SCOPED_TRACE(job.tool);
    const std::string bytes = cups.JobBytes(n);
    EXPECT_TRUE(bytes.ends_with("\f")) << "the job ends after its form feed";
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\f'), job.pages);
    EXPECT_EQ(Pages(pdfs[n - 1]), job.pages) << pdfs[n - 1];
    EXPECT_NE(PdfText(pdfs[n - 1]).find(job.text), std::string::npos);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace est::term
