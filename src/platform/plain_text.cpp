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

namespace {
bool BidiMark(char32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}
}  // namespace

size_t TerminalControlAt(const unsigned char* p, size_t left) {
  if (left == 0) return 0;
  const unsigned char c = p[0];
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return 1;
  if (c < 0x80) return 0;
  char32_t cp = 0;
  const size_t n = Utf8Character(p, left, cp);
  return n != 0 && (cp <= 0x9F || BidiMark(cp)) ? n : 0;
}

void AppendControlEscape(std::string& out, const unsigned char* p, size_t n) {
  char32_t cp = 0;
  if (n == 3 && Utf8Character(p, n, cp) == 3 && BidiMark(cp)) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u+";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
    return;
  }
  for (size_t i = 0; i < n; ++i) AppendHexEscape(out, p[i]);
}

}  // namespace est
