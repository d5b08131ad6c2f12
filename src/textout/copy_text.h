// Until the batch reader takes the kernels from src/fast/ itself.
#pragma once
#include "fast/bytes.h"

namespace est {
using fast::CopyHasControl;
using fast::CopyShort;
}  // namespace est
