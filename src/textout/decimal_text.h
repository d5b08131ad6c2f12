// Until the batch reader takes the kernels from src/fast/ itself.
#pragma once
#include "fast/digits.h"

namespace est::decimal {
using namespace fast::words;
using fast::PutUnsigned;
using fast::PutWhole;
}  // namespace est::decimal
