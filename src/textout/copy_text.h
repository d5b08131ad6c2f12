// Until the batch reader takes the kernels from src/fast/ itself.
#pragma once
#include <cstring>

#include "fast/bytes.h"

namespace est {
using fast::CopyHasControl;
inline void CopyShort(char* to, const char* from, size_t n) { std::memcpy(to, from, n); }
}  // namespace est
