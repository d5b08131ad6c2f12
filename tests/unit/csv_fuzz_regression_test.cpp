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

}  // namespace
}  // namespace est
