// The two ways the estimate turns an exact product into whole dollars:
// rounded (nearest, halves to even) and floor, and the 16-bit narrowing that
// keeps the low 16 bits. Every product is formed in double from a binary32
// rate, which is exact for every amount the form can hold.
#pragma once
#include <cmath>
#include <cstdint>

namespace est {

// Nearest whole number, halves to even: std::rint under the default rounding
// mode, which this program never changes. The compiler expands it in line
// (nearbyint would be a call into the library, as it must keep the inexact
// flag clear, which nothing here reads). Unlike an add-and-subtract trick
// written out here, no floating-point flag (-ffast-math and its kin) can
// fold it away and move a figure.
inline int32_t RoundHalfEven(double x) { return static_cast<int32_t>(std::rint(x)); }

// Largest whole number not above x.
inline int32_t Floor(double x) {
  int64_t t = static_cast<int64_t>(x);  // toward zero
  if (static_cast<double>(t) > x) --t;
  return static_cast<int32_t>(t);
}

// The low 16 bits of a 32-bit figure, as a signed 16-bit result.
inline int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

}  // namespace est
