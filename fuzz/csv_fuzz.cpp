// libFuzzer target: arbitrary bytes as the CSV input of `est1040 estimate`,
// through the header, the general and the fast reader side by side, the
// values and the result rows.
#include <cstdio>
#include <cstdlib>

#include "csv_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failed =
      est::csv_fuzz::Check(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!failed.empty()) {
    std::fprintf(stderr, "csv fuzz: %s\n", failed.c_str());
    std::abort();
  }
  return 0;
}
