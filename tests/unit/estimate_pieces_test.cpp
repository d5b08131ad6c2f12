// `est1040 estimate` cuts its input into pieces and can estimate them on
// several threads: the output and the messages are the same, byte for byte,
// whatever the size of the pieces, the number of jobs and the size of the
// reads, and the same as the whole file estimated at once. Each comparison
// stops at its first difference, which it names in one line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../fuzz/csv_fuzz_check.h"

namespace est {
namespace {

using csv_fuzz::FirstDifference;
using csv_fuzz::Outcome;

// `positioned`: read as a file (each worker its own piece), else as a pipe.
Outcome Estimate(const std::string& input, unsigned jobs, size_t blockBytes,
                 size_t chunk = size_t(-1), bool positioned = true, bool fastReader = true) {
  return csv_fuzz::Run(input, chunk, jobs, blockBytes, positioned, fastReader);
}

const char* const kHeader = "CaseId,W2Wages1,FilingStatus\n";

// Inputs whose records the pieces cut in every place: quoted line ends,
// CR LF and lone CR, empty lines, bad rows, a record too long to read.
std::vector<std::pair<const char*, std::string>> Inputs() {
  const std::string big(70000, 'y');
  return {
      {"empty", ""},
      {"header only", "CaseId,W2Wages1\n"},
      {"header without its line end", "CaseId,W2Wages1"},
      {"byte order mark", "\xEF\xBB\xBF\r\n\r\nCaseId,W2Wages1\r\na,1\r\n"},
      {"quoted line ends",
       std::string(kHeader) + "\"a\nb\",1,S\n\"c\r\n\nd\",2,M\n\"e,\"\"f\"\"\",3,\"q\"\n"},
      {"line ends of every kind", std::string(kHeader) + "a,1,S\rb,2,M\r\n\r\rc,3,H\n\nd,4,Q"},
      {"bad rows", std::string(kHeader) +
                       "a,1\nb,1,S,9\nc,1\"0,S\nd,\"1\"0,S\ne,100000,X\nf,00000000000012,s\ng,-,S\n"
                       "h,2,\"S\"\"\"\ni,\"3"},
      {"a record too long",
       std::string(kHeader) + "a,1,S\n\"" + big + "\n\"\"\",1,S\nb,2,M\n" + big + "\r\nc,3,P\n"},
      {"a long row ends the input", std::string(kHeader) + "a,1,S\n\"" + big},
  };
}

TEST(EstimatePieces, SameOutputWhateverThePiecesAndJobs) {
  for (const auto& [name, input] : Inputs()) {
    const Outcome whole = Estimate(input, 1, size_t{1} << 20);
    // A record is read again from its start each time a piece adds to it:
    // pieces much smaller than a long record take long, and show nothing
    // that larger ones do not.
    std::vector<size_t> blocks = {4096, 65543};
    if (input.size() < 1000) blocks.insert(blocks.end(), {1, 2, 3, 5, 8, 13, 64});
    for (size_t block : blocks) {
      for (unsigned jobs : {1u, 3u}) {
        if (std::string d = FirstDifference(whole, Estimate(input, jobs, block)); !d.empty())
          FAIL() << name << ", block " << block << ", jobs " << jobs << ": " << d;
      }
      if (std::string d = FirstDifference(whole, Estimate(input, 3, block, size_t(-1), false));
          !d.empty())
        FAIL() << name << ", block " << block << ", a pipe: " << d;
    }
    // Reads that bring a byte or two at a time, as a pipe may.
    if (input.size() < 1000) {
      if (std::string d = FirstDifference(whole, Estimate(input, 2, 7, 1)); !d.empty())
        FAIL() << name << ", reads of a byte: " << d;
    }
  }
}

TEST(EstimatePieces, RecordsAndTheirLines) {
  const Outcome r = Estimate(Inputs()[7].second, 1, 4096);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "est1040: -:3: record too long\n"
            "est1040: -:6: record too long\n");
  EXPECT_NE(r.out.find("\nb,2,"), std::string::npos);
  EXPECT_NE(r.out.find("\nc,3,"), std::string::npos);
  const Outcome bad = Estimate(Inputs()[6].second, 1, 5);
  EXPECT_EQ(bad.err,
            "est1040: -:2: 2 values where the header has 3\n"
            "est1040: -:3: 4 values where the header has 3\n"
            "est1040: -:4: column W2Wages1: quote inside an unquoted value\n"
            "est1040: -:5: column W2Wages1: text after the closing quote\n"
            "est1040: -:6: column W2Wages1: out of range 0 to 99999\n"
            "est1040: -:6: column FilingStatus: not one of S M P H Q\n"
            "est1040: -:8: column W2Wages1: not a whole number\n"
            "est1040: -:9: column FilingStatus: not one of S M P H Q\n"
            "est1040: -:10: column W2Wages1: quoted value not closed before the end of the input\n"
            "est1040: -:10: 2 values where the header has 3\n");
  EXPECT_NE(bad.out.find("\nf,12,"), std::string::npos) << bad.out;
  const Outcome ends = Estimate(Inputs()[5].second, 1, 3);
  EXPECT_EQ(ends.status, 0) << ends.err;
  EXPECT_NE(ends.out.find("\nd,4,"), std::string::npos);
}

std::string FileBytes(const std::string& name) {
  std::ifstream in(std::string(EST_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Realistic generated clients (bench/make_clients.py), some rows damaged at
// random (quotes, line ends, separators, letters, numbers past the ranges
// and past 32 bits): the rows and messages are those kept, byte for byte,
// with the fast reader and without it, however the input is cut and
// estimated.
TEST(EstimatePieces, GeneratedClientsWithDamagedRowsGiveTheKeptOutput) {
  const std::string input = FileBytes("estimate_mixed.csv");
  ASSERT_FALSE(input.empty());
  const Outcome kept{1, FileBytes("estimate_mixed.out"), FileBytes("estimate_mixed.err")};
  for (bool fast : {true, false}) {
    if (std::string d =
            FirstDifference(kept, Estimate(input, 1, size_t{1} << 18, size_t(-1), true, fast));
        !d.empty())
      FAIL() << "the whole file" << (fast ? "" : ", the fast reader off") << ": " << d;
  }
  // Both readers side by side, row by row.
  size_t fastRows = 0;
  ASSERT_EQ(csv_fuzz::CompareReaders(input, &fastRows), "");
  EXPECT_EQ(fastRows > 0, kFastReaderTakesRows) << "the fast reader takes none of the plain rows";
  for (size_t block : {61, 4096}) {
    for (unsigned jobs : {1u, 3u})
      if (std::string d = FirstDifference(kept, Estimate(input, jobs, block, 7)); !d.empty())
        FAIL() << "block " << block << ", jobs " << jobs << ": " << d;
    if (std::string d = FirstDifference(kept, Estimate(input, 3, block, 7, false)); !d.empty())
      FAIL() << "block " << block << ", a pipe: " << d;
  }
}

// Rows carry their CaseId, so a file split by lines (as a job engine splits
// it) gives, put back together, the output of the whole.
TEST(EstimatePieces, HalvesPutTogetherGiveTheWhole) {
  std::string header = "CaseId,FilingStatus,W2Wages1,W2Withheld1,EicChildren,MortgageInterest\n";
  std::string first, second;
  for (int i = 0; i < 400; ++i) {
    const std::string row = "C" + std::to_string(i) + "," + "SMPHQ"[i % 5] + "," +
                            std::to_string(i * 217 % 99999) + "," + std::to_string(i * 31) + "," +
                            std::to_string(i % 3) + "," + std::to_string(i * 97 % 20000) + "\n";
    (i < 200 ? first : second) += row;
  }
  const Outcome whole = Estimate(header + first + second, 1, 4096);
  const Outcome a = Estimate(header + first, 1, 4096);
  const Outcome b = Estimate(header + second, 1, 4096);
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(a.out + b.out.substr(b.out.find('\n') + 1), whole.out);
}

}  // namespace
}  // namespace est
