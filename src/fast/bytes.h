// Copies and searches of short texts, which the names reader and the
// writers of long outputs make for every item of a million records.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fast/config.h"
#if EST_FAST_SSE2
#include <emmintrin.h>
#endif

namespace est::fast {

namespace portable {

// Copies `text` to `out` and tells whether it holds a character below code 32.
inline bool CopyHasControl(std::string_view text, char* out) {
  bool control = false;
  for (size_t i = 0; i < text.size(); ++i) {
    control |= static_cast<unsigned char>(text[i]) < 32;
    out[i] = text[i];
  }
  return control;
}

// The first double quote in [q, end), or nullptr; `begin` (at or before q)
// is where the line starts.
inline const char* FindQuote(const char* q, const char* begin, const char* end) {
  (void)begin;
  return static_cast<const char*>(std::memchr(q, '"', static_cast<size_t>(end - q)));
}

}  // namespace portable

#if EST_FAST_WORDS
// Nonzero when one of the eight bytes in w is below 32: a borrow runs on
// only from a byte that is below 32 itself.
inline uint64_t ControlBytes(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  return (w - 32 * kOnes) & ~w & (0x80 * kOnes);
}

// The exports, the names report and the labels copy and check every text
// they write, most of them 11 to 25 bytes long: eight (or sixteen) bytes at
// a time, in one pass (the last ones overlapping those before). Against the
// twin it makes the plain export, the report and the labels 1.36, 1.48 and
// 1.31 times as quick (bench/names_export.sh, bench/ab.sh).
[[gnu::always_inline]] inline bool CopyHasControl(std::string_view text, char* out) {
  const char* p = text.data();
  const size_t n = text.size();
#if EST_FAST_SSE2
  // A byte below 32 leaves a nonzero byte in 32 minus it, saturated.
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
  if (n < 8) return portable::CopyHasControl(text, out);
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
#else
using portable::CopyHasControl;
#endif

#if EST_FAST_SSE2
// Sixteen bytes at a time: a quoted item of a names file is some 10 to 25
// bytes long, too short for a library search to pay for its call. Against
// the twin it makes the plain export, the report and the labels 1.19, 1.17
// and 1.10 times as quick (bench/names_export.sh, bench/ab.sh).
[[gnu::always_inline]] inline const char* FindQuote(const char* q, const char* begin,
                                                    const char* end) {
  const __m128i quote = _mm_set1_epi8('"');
  const auto quotes = [&quote](const char* at) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), quote)));
  };
  // Thirty-two bytes at once first: a saved item ends in them, so its
  // search takes no loop whose length follows the item.
  if (end - q >= 32) {
    const unsigned m = quotes(q) | quotes(q + 16) << 16;
    if (m != 0) return q + __builtin_ctz(m);
    q += 32;
  }
  while (end - q >= 16) {
    const unsigned m = quotes(q);
    if (m != 0) return q + __builtin_ctz(m);
    q += 16;
  }
  if (q < end && end - begin >= 16) {
    // The sixteen bytes that end the line, those before q left out.
    const char* const from = end - 16;
    const unsigned m = quotes(from) & ~0u << (q - from);
    return m != 0 ? from + __builtin_ctz(m) : nullptr;
  }
  return portable::FindQuote(q, begin, end);
}
#else
using portable::FindQuote;
#endif

}  // namespace est::fast
