// Scanning short texts sixteen bytes at a time: finding a byte, marking
// where a byte lies, and finding or copying past control characters (codes
// below 32). Names-file lines and
// export lines are made of short items, for which a library call per item
// costs more than the scan itself. Without SSE2 the same answers come from
// plain loops.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace est::scan {

namespace detail {

// Nonzero when one of the eight bytes in w is below 32 (whatever the byte
// order: a borrow runs on only from a byte that is below 32 itself).
inline uint64_t ControlBytes(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  return (w - 32 * kOnes) & ~w & kHigh;
}

#if defined(__SSE2__)

inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// One bit per byte of the sixteen at p: that byte is `c`.
inline unsigned Matches(const char* p, __m128i c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Load(p), c)));
}

// One bit per byte of the sixteen at p: that byte is below 32.
inline unsigned Controls(const char* p) {
  const __m128i above = _mm_subs_epu8(Load(p), _mm_set1_epi8(31));  // zero for 0..31
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128())));
}

#endif

}  // namespace detail

// The first `c` at or after `from` (at most text.size()), or text.size().
inline size_t Find(std::string_view text, size_t from, char c) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = from;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(c);
  for (; i + 16 <= n; i += 16)
    if (unsigned m = detail::Matches(p + i, pattern))
      return i + static_cast<size_t>(std::countr_zero(m));
  if (i < n && n >= 16) {
    // The last bytes, as the sixteen that end the text, less those seen.
    const unsigned m = detail::Matches(p + n - 16, pattern) >> (i - (n - 16));
    return m != 0 ? i + static_cast<size_t>(std::countr_zero(m)) : n;
  }
#endif
  while (i < n && p[i] != c) ++i;
  return i;
}

// The end of the run of bytes of code 32 and above that starts at `from`,
// looking no further than `end`.
inline size_t PrintableRun(const char* p, size_t from, size_t end) {
  size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= end; i += 16)
    if (unsigned m = detail::Controls(p + i)) return i + static_cast<size_t>(std::countr_zero(m));
  if (i < end && end - from >= 16) {
    const unsigned m = detail::Controls(p + end - 16) >> (i - (end - 16));
    return m != 0 ? i + static_cast<size_t>(std::countr_zero(m)) : end;
  }
#endif
  while (i < end && static_cast<unsigned char>(p[i]) >= 32) ++i;
  return i;
}

// Where a byte lies in a text, as bits: bit k of word w of `marks` is set
// when the byte at 64 * w + k is `c`. Takes (text.size() + 63) / 64 words;
// bits past the end of the text are clear. Unlike a search, whose every step
// waits on the one before, all the loads are independent of one another.
inline void Mark(std::string_view text, char c, uint64_t* marks) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i pattern = _mm_set1_epi8(c);
  for (; i + 64 <= n; i += 64)
    marks[i / 64] = uint64_t{detail::Matches(p + i, pattern)} |
                    uint64_t{detail::Matches(p + i + 16, pattern)} << 16 |
                    uint64_t{detail::Matches(p + i + 32, pattern)} << 32 |
                    uint64_t{detail::Matches(p + i + 48, pattern)} << 48;
  if (i < n && n >= 16) {
    uint64_t m = 0;
    size_t k = i;
    for (; k + 16 <= n; k += 16) m |= uint64_t{detail::Matches(p + k, pattern)} << (k - i);
    // The last bytes, as the sixteen that end the text, less those seen.
    if (k < n) m |= uint64_t{detail::Matches(p + n - 16, pattern) >> (k - (n - 16))} << (k - i);
    marks[i / 64] = m;
    return;
  }
#endif
  for (; i < n; i += 64) {
    uint64_t m = 0;
    for (size_t k = i; k < n && k < i + 64; ++k) m |= uint64_t{p[k] == c} << (k - i);
    marks[i / 64] = m;
  }
}

// Copies `text` to `out`, checking it on the way; false when it holds a
// byte below 32 (what was copied is then of no use).
inline bool CopyPrintable(std::string_view text, char* out) {
  const char* p = text.data();
  const size_t n = text.size();
#if defined(__SSE2__)
  if (n >= 16) {
    unsigned controls = 0;
    for (size_t i = 0; i + 16 <= n; i += 16) {
      controls |= detail::Controls(p + i);
      std::memcpy(out + i, p + i, 16);
    }
    // The last bytes, as the sixteen that end the text.
    controls |= detail::Controls(p + n - 16);
    std::memcpy(out + n - 16, p + n - 16, 16);
    return controls == 0;
  }
#endif
  if (n >= 8) {
    // Eight to fifteen bytes: the eight that begin the text and the eight
    // that end it, checked as words.
    uint64_t head, tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + n - 8, &tail, 8);
    return (detail::ControlBytes(head) | detail::ControlBytes(tail)) == 0;
  }
  for (size_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) < 32) return false;
    out[i] = p[i];
  }
  return true;
}

}  // namespace est::scan
