#include "platform/float_text.h"

// The browser build's library has no floating-point std::to_chars; its
// writer (platform/web/web_float.cpp) defines these there.
#ifndef __EMSCRIPTEN__
#include <charconv>

namespace est {

char* ShortestFloatText(char* first, float v) {
  return std::to_chars(first, first + kFloatTextRoom, v).ptr;
}

char* ScientificText(char* first, double v, int precision) {
  return std::to_chars(first, first + kFloatTextRoom, v, std::chars_format::scientific, precision)
      .ptr;
}

}  // namespace est
#endif
