// The browser build's floating-point writer: its C++ library has integer
// std::to_chars only, so the shortest form of a float is found here from
// the C library's correctly rounded printf and strtof. Portable, so that
// the native tests hold it to std::to_chars.
#pragma once

namespace est::web {

// What std::to_chars(first, last, v) writes for a float. Returns the end.
char* ShortestFloat(char* first, float v);
// What std::to_chars(..., std::chars_format::scientific, precision) writes
// for a finite double. Returns the end.
char* Scientific(char* first, double v, int precision);

}  // namespace est::web
