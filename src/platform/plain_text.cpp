#include "platform/plain_text.h"

namespace est {

size_t Utf8Character(const unsigned char* p, size_t left, char32_t& cp) {
  const unsigned char lead = left > 0 ? p[0] : 0;
  const size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                   : lead >= 0xE0 && lead <= 0xEF ? 3
                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                  : 0;
  if (n == 0 || left < n) return 0;
  cp = lead & (0x7Fu >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((p[k] & 0xC0u) != 0x80u) return 0;
    cp = cp << 6 | (p[k] & 0x3Fu);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void AppendHexEscape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace est
