// Compares est::PutShortest with std::to_chars for every one of the 2^32
// float bit patterns, on a few threads. A tool, not a test: it takes about a
// minute. Usage: float_text_check [threads]
#include <atomic>
#include <bit>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "tools/float_text.h"

int main(int argc, char** argv) {
  const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 6;
  if (threads < 1 || threads > 64) {
    std::fprintf(stderr, "float_text_check: threads must be 1 to 64\n");
    return 2;
  }
  std::atomic<uint64_t> mismatches{0}, checked{0};
  std::atomic<uint32_t> nextBlock{0};
  constexpr uint32_t kBlocks = 1u << 12;  // of 2^20 patterns each
  auto work = [&] {
    uint64_t bad = 0, done = 0;
    for (uint32_t block; (block = nextBlock++) < kBlocks;) {
      for (uint64_t i = 0; i < (1u << 20); ++i) {
        const uint32_t bits = (block << 20) | static_cast<uint32_t>(i);
        const float v = std::bit_cast<float>(bits);
        char want[32], got[32];
        const size_t wantLength = std::to_chars(want, want + 24, v).ptr - want;
        const size_t gotLength = est::PutShortest(got, v) - got;
        ++done;
        if (gotLength != wantLength || std::memcmp(got, want, wantLength) != 0) {
          if (++bad <= 5)
            std::fprintf(stderr, "%08" PRIx32 ": want %.*s got %.*s\n", bits,
                         static_cast<int>(wantLength), want, static_cast<int>(gotLength), got);
        }
      }
    }
    mismatches += bad;
    checked += done;
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  std::printf("float_text_check: %" PRIu64 " patterns, %" PRIu64 " mismatches\n", checked.load(),
              mismatches.load());
  return mismatches == 0 && checked == (uint64_t{1} << 32) ? 0 : 1;
}
