// The clients file's row form (case id, CSV texts, header) and its append on
// real files: owner-only, one header however many copies save at once, and
// cut back whole when a write does not fit.
#include "names/clients_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "file_size_limit.h"
#include "names/names.h"
#include "names/record_append.h"
#include "platform/fault_env.h"
#include "platform/posix/posix_env.h"
#include "platform/runtime_error.h"
#include "platform/scripted/memory_env.h"

namespace est {
namespace {

TEST(ClientsRowForm, CaseIdIsTheLocalDateAndTimeWithLeadingZeros) {
  EXPECT_EQ(CaseIdText({{1994, 2, 14}, 9, 5, 7}), "1994-02-14 09:05:07");
  EXPECT_EQ(CaseIdText({{2026, 12, 31}, 23, 59, 59}), "2026-12-31 23:59:59");
  // Then the copy and its save: no two saves share one.
  EXPECT_EQ(CaseIdText({{1994, 2, 14}, 9, 5, 7}, "4711.0000beef", 12),
            "1994-02-14 09:05:07 4711.0000beef-12");
}

TEST(ClientsRowForm, TextsAreStoredForASpreadsheetAndReadBackToTheForm) {
  const struct {
    std::string_view form, stored;
  } cases[] = {
      {"SMITH", "SMITH"},
      {"=2+3", "'=2+3"},
      {"+1 MAIN", "'+1 MAIN"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"'TIS", "''TIS"},
      {"A=B", "A=B"},
      {" =X", " =X"},
      {"SE\xADOR \xA8", "SE\xC2\xA1OR \xC2\xBF"},
      {"=\xAD", "'=\xC2\xA1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoredText(c.form), c.stored) << c.form;
    EXPECT_EQ(FormText(c.stored), c.form) << c.stored;
  }
  // Rows of older files: raw codes, and a ' that no guard put there.
  EXPECT_EQ(FormText("SE\xADOR"), "SE\xADOR");
  EXPECT_EQ(FormText("'TIS"), "'TIS");
  EXPECT_EQ(FormText("'"), "'");
}

TEST(ClientsRowForm, TextsAreQuotedOnlyWhenTheyMustBe) {
  const struct {
    std::string_view text, csv;
  } cases[] = {
      {"", ""},
      {"SMITH", "SMITH"},
      {"SMITH, JOHN", "\"SMITH, JOHN\""},
      {"SAY \"HI\"", "\"SAY \"\"HI\"\"\""},
      {"JO   ", "\"JO   \""},  // blanks at the edges survive other tools
      {" JO", "\" JO\""},
      {"(555)-123-4567", "(555)-123-4567"},
      {"A\r\nB", "\"A\r\nB\""},
  };
  for (const auto& c : cases) {
    std::string row;
    AppendCsvText(row, c.text);
    EXPECT_EQ(row, c.csv) << c.text;
  }
}

TEST(ClientsRowForm, TheHeaderNamesEveryInputOnce) {
  std::string header(ClientsHeader());
  ASSERT_EQ(header.substr(header.size() - 2), "\r\n");
  header.resize(header.size() - 2);
  std::vector<std::string> names;
  std::stringstream s(header);
  for (std::string n; std::getline(s, n, ',');) names.push_back(n);
  ASSERT_EQ(names.size(), 52u);
  EXPECT_EQ(names[0], "CaseId");
  for (int k = 1; k <= field::kLastScheduleA; ++k) EXPECT_EQ(names[k], field::Name(k));
}

std::string Reason(int err) { return std::strerror(err); }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The row under another header: each value in the column of its name, the
// columns this program does not know empty; nothing for a header that
// lacks a column of the row, names one twice, or quotes one other than
// whole. The files a save goes on to, in order, end at the ninth.
TEST(ClientsRowForm, UnderAnotherHeaderTheValuesFollowTheirNames) {
  ClientRecord rec;
  InitialiseRecord(rec);
  rec.rememberedText[field::ClientName] = "DOE, JANE";
  rec.fieldValue[field::W2Wages1] = 1234;
  std::string today(ClientsHeader().substr(0, ClientsHeader().size() - 2));
  const std::string rest = today.substr(today.find(",ClientAddress"));
  const std::string row = ClientsRow(rec, "ID");
  const struct {
    std::string header;
    std::optional<std::string> row;
  } cases[] = {
      {today, row},
      {"\xEF\xBB\xBF" + today, row},
      {"\"CaseId\"" + today.substr(6), row},
      {"ClientName,New,CaseId" + rest, "\"DOE, JANE\",,ID" + row.substr(row.find(",,,,,S"))},
      {today + ",Later", row.substr(0, row.size() - 2) + ",\r\n"},
      {today.substr(0, today.rfind(',')), std::nullopt},
      {today + ",W2Wages1", std::nullopt},
      {"Case\"Id" + today.substr(6), std::nullopt},
      {"caseid" + today.substr(6), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header.substr(0, 30));
    EXPECT_EQ(ClientsRowUnder(rec, "ID", c.header), c.row);
  }
  EXPECT_EQ(ClientsFileContinuedIn("taxclients.csv"), "taxclients-2.csv");
  EXPECT_EQ(ClientsFileContinuedIn("taxclients-2.csv"), "taxclients-3.csv");
  EXPECT_EQ(ClientsFileContinuedIn("taxclients-9.csv"), "");
  EXPECT_EQ(ClientsFileContinuedIn("other.csv"), "");
}

class ClientsFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/est-clients-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/taxclients.csv";
  }
  void TearDown() override {
    const std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void Append(const std::string& row) {
    AppendRecord(files_, path_, row, AppendRules{ClientsHeader(), true});
  }

  PosixEnv files_;
  std::string dir_, path_;
};

TEST_F(ClientsFileOnDisk, ANewFileStartsWithTheHeaderAndIsTheOwnersOnly) {
  Append("one\r\n");
  Append("two\r\n");
  EXPECT_EQ(Slurp(path_), std::string(ClientsHeader()) + "one\r\ntwo\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // An empty file left by someone else gets the header too.
  std::ofstream(path_, std::ios::trunc).close();
  Append("three\r\n");
  EXPECT_EQ(Slurp(path_), std::string(ClientsHeader()) + "three\r\n");
}

// Several copies save at once, each many times: one header, and every row
// whole on its own line.
TEST_F(ClientsFileOnDisk, CopiesSavingAtOnceWriteOneHeaderAndWholeRows) {
  constexpr int kCopies = 6, kSaves = 40;
  std::vector<std::thread> copies;
  for (int c = 0; c < kCopies; ++c)
    copies.emplace_back([this, c] {
      PosixEnv own;  // each copy its own descriptor and lock
      for (int i = 0; i < kSaves; ++i)
        AppendRecord(own, path_,
                     "copy " + std::to_string(c) + " save " + std::to_string(i) + "\r\n",
                     AppendRules{ClientsHeader(), true});
    });
  for (std::thread& t : copies) t.join();
  const std::string all = Slurp(path_);
  ASSERT_EQ(all.substr(0, ClientsHeader().size()), ClientsHeader());
  std::set<std::string> rows;
  std::stringstream s(all.substr(ClientsHeader().size()));
  for (std::string line; std::getline(s, line);) {
    ASSERT_EQ(line.back(), '\r') << line;
    rows.insert(line);
  }
  EXPECT_EQ(rows.size(), static_cast<size_t>(kCopies * kSaves));
  EXPECT_EQ(static_cast<size_t>(std::count(all.begin(), all.end(), '\n')), 1u + kCopies * kSaves);
}

// A row left broken by a copy that was killed part way is ended before the
// next row, its quote closed when it was cut inside a quoted text, so that it
// cannot swallow the rows after it. Both backends do the same.
TEST_F(ClientsFileOnDisk, ABrokenLastRowIsEndedAndItsQuoteClosed) {
  const std::string header(ClientsHeader());
  const struct {
    std::string before, lead;
  } cases[] = {
      {header + "a,\"SMITH, JO", "\"\r\n"},
      {header + "a,\"SAY \"\"", "\"\r\n"},  // inside a doubled quote
      {header + "a,\"SMITH\",12", "\r\n"},  // cut outside the quotes
      {header + "a,\"SMITH\r", "\"\r\n"},
      {header + "a,\"SMITH\",1\r", "\n"},
      {header + "a,\"" + std::string(9000, 'x'), "\"\r\n"},   // longer than one block read back
      {header + "a,\"" + std::string(70000, 'x'), "\"\r\n"},  // longer than any record
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.before));
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.before;
    Append("rec\r\n");
    EXPECT_EQ(Slurp(path_), c.before + c.lead + "rec\r\n");
    MemoryEnv p;
    p.files()["taxclients.csv"] = c.before;
    AppendRecord(p, "taxclients.csv", "rec\r\n", AppendRules{ClientsHeader(), true});
    EXPECT_EQ(p.files()["taxclients.csv"], c.before + c.lead + "rec\r\n");
  }
}

TEST_F(ClientsFileOnDisk, ASaveThatDoesNotFitIsCutBackWhole) {
  const std::string row(300, 'r');
  for (const bool existing : {false, true}) {
    std::remove(path_.c_str());
    if (existing) Append("old\r\n");
    const std::string before = existing ? Slurp(path_) : "";
    int number = 0;
    {
      // Room for the header of a new file, not for the row.
      FileSizeLimit lim((existing ? before.size() : ClientsHeader().size()) + 10);
      try {
        Append(row + "\r\n");
      } catch (const RuntimeError& e) {
        number = e.number();
      }
    }
    EXPECT_EQ(number, errnum::kDiskFull);
    EXPECT_EQ(Slurp(path_), before);
  }
}

}  // namespace
}  // namespace est

namespace est {
namespace {

// F10 on real files whose second write does not fit (a file size limit):
// the names file's line, written first, is cut back too. Runs anywhere,
// root or not.
TEST_F(ClientsFileOnDisk, ASecondWriteThatDoesNotFitTakesBackTheFirst) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  const std::string names = "\"OLD\",\"\",\"\",\"\",\"\",1,2,\"01-02-1994\"\r\n";
  const std::string clients = std::string(ClientsHeader()) + std::string(2000, 'x') + "\r\n";
  std::ofstream("taxnames.dat", std::ios::binary) << names;
  std::ofstream("taxclients.csv", std::ios::binary) << clients;
  ClientRecord rec;
  InitialiseRecord(rec);
  rec.rememberedText[field::ClientName] = "SMITH, JOHN";
  PosixEnv env;
  int number = 0;
  {
    FileSizeLimit lim(clients.size() + 20);  // room for the names line, not the row
    try {
      SaveClient(env, rec, 1);
    } catch (const RuntimeError& e) {
      number = e.number();
    }
  }
  const std::string namesAfter = Slurp("taxnames.dat"), clientsAfter = Slurp("taxclients.csv");
  ASSERT_EQ(::chdir(cwd), 0);
  EXPECT_EQ(number, errnum::kDiskFull);
  EXPECT_EQ(namesAfter, names);
  EXPECT_EQ(clientsAfter, clients);
}

// A shared count for the copies and the filler of the test below.
struct SaveCounts {
  std::atomic<int> saved{0}, failed{0}, copiesDone{0};
};

// What one copy of the program saves: its number and its save's in the name,
// so that each line and row tells which save made it.
ClientRecord CopySave(int copy, int save) {
  ClientRecord rec;
  InitialiseRecord(rec);
  rec.rememberedText[field::ClientName] =
      "COPY " + std::to_string(copy) + " SAVE " + std::to_string(save);
  rec.results.TotalIncome = save;
  return rec;
}

// Takes the room left on the file system at `path` by a file that grows
// until the disk is full; returns its descriptor.
int FillUp(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  static const std::string block(4096, 'f');
  for (size_t size = block.size(); size > 0; size /= 2)
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  return fd;
}

// The names of the saves in `file` (one line each), in the order found;
// `column` is the value that holds the name (1 in the names file's quoted
// items, 2 in a clients row).
std::vector<std::string> SavedNames(const std::string& file, size_t column) {
  std::vector<std::string> names;
  std::stringstream s(file);
  for (std::string line; std::getline(s, line);) {
    if (line.starts_with("CaseId,")) continue;
    std::stringstream values(line);
    std::string v;
    for (size_t i = 0; i < column; ++i) std::getline(values, v, ',');
    names.push_back(v);
  }
  return names;
}

// The child that runs the whole scene in a mount namespace of its own, so
// that its small file system goes with it: three copies of the program save
// while another program fills the disk and empties it again, each waiting
// for the others' next step (a save that fails on the full disk, one that
// succeeds once it is emptied). "" or what is wrong.
std::string SaveOnADiskThatFillsAndEmpties(const std::string& dir) {
  if (::unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace: " + Reason(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return "skip: mounts cannot be made private: " + Reason(errno);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
    return "skip: no tmpfs: " + Reason(errno);
  if (::chdir(dir.c_str()) != 0) return "chdir: " + Reason(errno);
  auto* counts = static_cast<SaveCounts*>(::mmap(
      nullptr, sizeof(SaveCounts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  new (counts) SaveCounts;
  constexpr int kCopies = 3, kSaves = 150;
  std::vector<pid_t> copies;
  for (int c = 1; c <= kCopies; ++c) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      PosixEnv env;
      env.lockWait = std::chrono::seconds(60);  // a wait is not what is tested
      std::string out;
      for (int i = 1; i <= kSaves; ++i) {
        try {
          SaveClient(env, CopySave(c, i), static_cast<unsigned>(i));
          out += "COPY " + std::to_string(c) + " SAVE " + std::to_string(i) + "\n";
          ++counts->saved;
        } catch (const RuntimeError& e) {
          ++counts->failed;
        }
      }
      ++counts->copiesDone;
      // What this copy was told was saved, for the check.
      std::ofstream("../saved-" + std::to_string(c)) << out;
      ::_exit(0);
    }
    copies.push_back(pid);
  }
  // The other program: fills the disk until a save fails on it, then
  // empties it until a save succeeds, again and again.
  int rounds = 0;
  auto waitFor = [&](std::atomic<int>& count, int beyond) {
    while (count <= beyond && counts->copiesDone < kCopies) ::usleep(200);
  };
  while (counts->copiesDone < kCopies) {
    const int failed = counts->failed;
    const int fd = FillUp("filler");
    waitFor(counts->failed, failed);
    ::close(fd);
    ::unlink("filler");
    const int saved = counts->saved;
    waitFor(counts->saved, saved);
    ++rounds;
  }
  for (pid_t pid : copies) ::waitpid(pid, nullptr, 0);
  const std::string names = Slurp("taxnames.dat"), clients = Slurp("taxclients.csv");
  std::multiset<std::string> told;
  for (int c = 1; c <= kCopies; ++c) {
    std::stringstream s(Slurp(dir + "/../saved-" + std::to_string(c)));
    for (std::string line; std::getline(s, line);) told.insert("\"" + line + "\"");
  }
  std::vector<std::string> inNames = SavedNames(names, 1), inClients = SavedNames(clients, 2);
  if (counts->failed == 0 || counts->saved == 0)
    return "the disk never filled or never emptied: " + std::to_string(counts->saved) + " saved, " +
           std::to_string(counts->failed) + " failed";
  if (!clients.starts_with(ClientsHeader())) return "the clients file lost its header";
  if (static_cast<size_t>(std::count(names.begin(), names.end(), '\r')) != inNames.size() ||
      static_cast<size_t>(std::count(clients.begin(), clients.end(), '\r')) != inClients.size() + 1)
    return "a torn line";
  const std::vector<std::string> ids = SavedNames(clients, 1);
  if (std::set<std::string>(ids.begin(), ids.end()).size() != ids.size())
    return "two rows share a CaseId";
  // The names file's texts are quoted; the clients file's are bare.
  for (std::string& n : inClients) n = "\"" + n + "\"";
  if (inNames != inClients)
    return "the files disagree: " + std::to_string(inNames.size()) + " names lines, " +
           std::to_string(inClients.size()) + " clients rows";
  if (std::multiset<std::string>(inNames.begin(), inNames.end()) != told)
    return "the files hold other saves than those the copies were told were saved";
  return "ok: " + std::to_string(counts->saved) + " saved, " + std::to_string(counts->failed) +
         " failed, " + std::to_string(rounds) + " rounds of a full disk";
}

TEST_F(ClientsFileOnDisk, ThreeCopiesOnADiskThatFillsAndEmptiesSaveToBothFilesOrNeither) {
  const std::string disk = dir_ + "/disk";
  ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    const std::string why = SaveOnADiskThatFillsAndEmpties(disk);
    (void)!::write(report[1], why.data(), why.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string why;
  char buf[512];
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) why.append(buf, n);
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  if (why.starts_with("skip: ")) GTEST_SKIP() << "needs a tmpfs mount (root): " << why.substr(6);
  ASSERT_TRUE(why.starts_with("ok: ")) << why;
  std::cout << why.substr(4) << "\n";
}

// A copy ended between its two writes (SIGKILL, a power cut) leaves the
// client in the names file only; the next save finds the note it left,
// completes the clients file first, then saves its own client, so that both
// files hold both clients, in order. Ended before its first write, nothing
// of it is left to complete.
TEST(UnfinishedSave, TheNextSaveCompletesWhatAKilledCopyLeftHalfDone) {
  const struct {
    const char* killedAt;
    int namesLines;
    int clientRows;  // after the header
  } cases[] = {{"taxclients.csv", 2, 2}, {"taxnames.dat", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.killedAt);
    MemoryEnv mem;
    ClientRecord first;
    first.rememberedText[field::ClientName] = "FIRST";
    ClientRecord second;
    second.rememberedText[field::ClientName] = "SECOND";
    {
      FaultEnv dying(mem);
      dying.KillAtWrite(c.killedAt);
      EXPECT_THROW(SaveClient(dying, first, 1), ProgramKilled);
    }
    SaveClient(mem, second, 2);
    const std::string names = mem.files()["taxnames.dat"];
    const std::string clients = mem.files()["taxclients.csv"];
    EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), c.namesLines) << names;
    EXPECT_EQ(std::count(clients.begin(), clients.end(), '\n'), c.clientRows + 1) << clients;
    if (c.namesLines == 2) {
      EXPECT_LT(clients.find("4711-1,FIRST"), clients.find("4711-2,SECOND")) << clients;
      EXPECT_EQ(mem.errors(), "est1040: an unfinished save was completed in taxclients.csv\n");
    }
    EXPECT_EQ(mem.files()["taxclients.csv.pending"], "");
  }
}

}  // namespace
}  // namespace est
