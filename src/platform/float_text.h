// Floating-point numbers as text, in the one form every build writes: the
// shortest decimal that reads back as the same float, and a double's
// scientific digits. The native build writes them with std::to_chars; a
// build whose library lacks the floating-point to_chars supplies its own
// (platform/web/).
#pragma once

namespace est {

// Room that either writer never exceeds.
constexpr int kFloatTextRoom = 32;

// As std::to_chars(first, last, v) for a float: the shortest round-trip
// digits, fixed or scientific whichever is shorter. Returns the end.
char* ShortestFloatText(char* first, float v);
// As std::to_chars(first, last, v, std::chars_format::scientific, precision)
// for a finite double and a precision of at most 17. Returns the end.
char* ScientificText(char* first, double v, int precision);

}  // namespace est
