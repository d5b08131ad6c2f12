#include "app/main_entry.h"

#include <cstdio>

namespace est {
int MainEntry(int, char**) {
  std::fputs("est1040: not yet built\n", stderr);
  return 2;
}
}  // namespace est
