// libFuzzer target: arbitrary bytes as the clients file that `open --list`,
// `open KEY` and `print` read.
#include <cstdio>
#include <cstdlib>

#include "clients_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string failed =
      est::clients_fuzz::Check(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!failed.empty()) {
    std::fprintf(stderr, "clients fuzz: %s\n", failed.c_str());
    std::abort();
  }
  return 0;
}
