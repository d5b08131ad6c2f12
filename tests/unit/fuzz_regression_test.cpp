// Every input a fuzz target ever found (and its seeds), kept in
// tests/data/fuzz/NAME/ and checked in the ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "../../fuzz/clients_fuzz_check.h"
#include "../../fuzz/csv_fuzz_check.h"
#include "../../fuzz/names_fuzz_check.h"

namespace est {
namespace {

// Runs `check` on every kept input of the target `name`; a check gives ""
// for an input that passes, or what went wrong.
void CheckKeptInputs(const std::string& name,
                     const std::function<std::string(const std::string&)>& check) {
  const std::filesystem::path dir = std::filesystem::path(EST_TEST_DATA) / "fuzz" / name;
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(check(bytes.str()), "") << entry.path().filename();
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no inputs in " << dir;
}

TEST(NamesFuzzRegression, EveryKeptInputPassesTheChecks) {
  CheckKeptInputs("names", [](const std::string& b) { return names_fuzz::Check(b); });
}

TEST(CsvFuzzRegression, EveryKeptInputPassesTheChecks) {
  CheckKeptInputs("csv", [](const std::string& b) { return csv_fuzz::Check(b); });
}

TEST(ClientsFuzzRegression, EveryKeptInputPassesTheChecks) {
  CheckKeptInputs("clients", [](const std::string& b) { return clients_fuzz::Check(b); });
}

}  // namespace
}  // namespace est
