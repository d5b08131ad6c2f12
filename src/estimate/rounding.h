// The two ways the estimate turns an exact product into whole dollars:
// rounded (nearest, halves to even) and floor, and the 16-bit narrowing that
// keeps the low 16 bits. Every product is formed in double from a binary32
// rate, which is exact for every amount the form can hold.
#pragma once
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace est {

// Nearest whole number, halves to even, as the processor converts under the
// default rounding mode, which this program never changes: on x86-64 one
// instruction (cvtsd2si), which std::lrint would only become with errno
// given up for the whole program, and std::rint takes ten. Unlike an
// add-and-subtract trick, no floating-point flag (-ffast-math and its kin)
// can fold either away and move a figure.
inline int32_t RoundHalfEven(double x) {
#if defined(__SSE2__)
  return _mm_cvtsd_si32(_mm_set_sd(x));
#else
  return static_cast<int32_t>(std::rint(x));
#endif
}

// Largest whole number not above x.
inline int32_t Floor(double x) {
  int64_t t = static_cast<int64_t>(x);  // toward zero
  if (static_cast<double>(t) > x) --t;
  return static_cast<int32_t>(t);
}

// The low 16 bits of a 32-bit figure, as a signed 16-bit result.
inline int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

}  // namespace est
