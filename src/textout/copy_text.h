// The copy that the writers of long outputs make of each text: checked for
// control characters in the same pass.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace est {

// Nonzero when one of the eight bytes in w is below 32: a borrow runs on
// only from a byte that is below 32 itself.
inline uint64_t ControlBytes(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  return (w - 32 * kOnes) & ~w & (0x80 * kOnes);
}

// Copies `text` to `out` and tells whether it holds a character below code
// 32. The exports, the names report and the labels copy and check every
// text they write, most of them 11 to 25 bytes long: eight (or sixteen)
// bytes at a time, in one pass (the last ones overlapping those before),
// which keeps them within their time where a library copy and a second look
// at each byte do not.
[[gnu::always_inline]] inline bool CopyHasControl(std::string_view text, char* out) {
  const char* p = text.data();
  const size_t n = text.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time where the machine has them: a byte below 32
  // leaves a nonzero byte in 32 minus it, saturated.
  if (n >= 16) {
    const __m128i limit = _mm_set1_epi8(32);
    __m128i found = _mm_setzero_si128();
    for (size_t i = 0; i + 16 < n; i += 16) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      found = _mm_or_si128(found, _mm_subs_epu8(limit, w));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), w);
    }
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    found = _mm_or_si128(found, _mm_subs_epu8(limit, w));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), w);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(found, _mm_setzero_si128())) != 0xFFFF;
  }
#endif
  if (n < 8) {
    bool control = false;
    for (size_t i = 0; i < n; ++i) {
      control |= static_cast<unsigned char>(p[i]) < 32;
      out[i] = p[i];
    }
    return control;
  }
  uint64_t found = 0, w;
  for (size_t i = 0; i + 8 < n; i += 8) {
    std::memcpy(&w, p + i, 8);
    found |= ControlBytes(w);
    std::memcpy(out + i, &w, 8);
  }
  std::memcpy(&w, p + n - 8, 8);
  std::memcpy(out + n - 8, &w, 8);
  return (found | ControlBytes(w)) != 0;
}

// Copies up to 16 bytes with two overlapping fixed-size copies, reading and
// writing only the n bytes: the pieces of a picture are a few bytes each,
// too short for a library copy to pay for its call.
[[gnu::always_inline]] inline void CopyShort(char* to, const char* from, size_t n) {
  if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

}  // namespace est
