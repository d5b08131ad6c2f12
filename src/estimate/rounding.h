// The two ways the estimate turns an exact product into whole dollars:
// rounded (nearest, halves to even) and floor, and the 16-bit narrowing that
// keeps the low 16 bits. Every product is formed in double from a binary32
// rate, which is exact for every amount the form can hold.
#pragma once
#include <cmath>
#include <cstdint>

// The figures depend on every product and rounding being done as written:
// a build that lets the compiler reassociate or contract them, or assume
// away the rounding mode, could move a figure by a dollar.
#if defined(__FAST_MATH__)
#error "est1040 must not be built with -ffast-math: it would move the estimate's figures"
#endif

namespace est {

// Nearest whole number, halves to even: std::rint rounds by the current
// rounding mode, and this program never changes the default one (to
// nearest, ties to even). Unlike an add-and-subtract trick, no optimisation
// can fold it away.
inline int32_t RoundHalfEven(double x) { return static_cast<int32_t>(std::rint(x)); }

// Largest whole number not above x.
constexpr int32_t Floor(double x) {
  int64_t t = static_cast<int64_t>(x);  // toward zero
  if (static_cast<double>(t) > x) --t;
  return static_cast<int32_t>(t);
}

// The low 16 bits of a 32-bit figure, as a signed 16-bit result.
inline int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

}  // namespace est
