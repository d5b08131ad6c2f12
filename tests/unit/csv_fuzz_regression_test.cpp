// Every input the CSV fuzz target ever found (and its seeds), kept and
// checked in the ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../fuzz/csv_fuzz_check.h"

namespace est {
namespace {

TEST(CsvFuzzRegression, EveryKeptInputPassesTheChecks) {
  const std::filesystem::path dir = std::filesystem::path(EST_TEST_DATA) / "fuzz" / "csv";
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(csv_fuzz::Check(bytes.str()), "") << entry.path().filename();
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no inputs in " << dir;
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
// however the input is cut and estimated.
TEST(CsvFuzzRegression, GeneratedClientsWithDamagedRowsGiveTheKeptOutput) {
  const std::string input = FileBytes("estimate_mixed.csv");
  ASSERT_FALSE(input.empty());
  const csv_fuzz::Outcome run = csv_fuzz::Run(input, size_t(-1));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, FileBytes("estimate_mixed.out"));
  EXPECT_EQ(run.err, FileBytes("estimate_mixed.err"));
  EXPECT_EQ(csv_fuzz::Check(input), "");
}

}  // namespace
}  // namespace est
