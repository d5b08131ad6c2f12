// libFuzzer target: arbitrary bytes as a names file, through the reader and
// the export, report and labels writers.
#include <cstdio>
#include <cstdlib>

#include "names_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failed =
      est::names_fuzz::Check(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!failed.empty()) {
    std::fprintf(stderr, "names fuzz: %s\n", failed.c_str());
    std::abort();
  }
  return 0;
}
