// The clients file's row form (case id, CSV texts, header) and its append on
// real files: owner-only, one header however many copies save at once, and
// cut back whole when a write does not fit.
#include "names/clients_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "file_size_limit.h"
#include "names/record_append.h"
#include "platform/posix/posix_env.h"
#include "platform/runtime_error.h"
#include "platform/scripted/memory_env.h"

namespace est {
namespace {

TEST(ClientsRowForm, CaseIdIsTheLocalDateAndTimeWithLeadingZeros) {
  EXPECT_EQ(CaseIdText({{1994, 2, 14}, 9, 5, 7}), "1994-02-14 09:05:07");
  EXPECT_EQ(CaseIdText({{2026, 12, 31}, 23, 59, 59}), "2026-12-31 23:59:59");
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

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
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
      {header + "a,\"" + std::string(9000, 'x'), "\"\r\n"},  // longer than one block read back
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
